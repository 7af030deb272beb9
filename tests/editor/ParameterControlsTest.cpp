/*
 * Checks the editor's parameter-bound slider, combo and toggle against a real processor's
 * parameter tree. Each test builds a control on the fixture's tree and drives it with synthetic
 * mouse events or by setting parameter values. It then checks widget state, the host-visible value
 * and gesture counts seen through ParameterWatch, and the hover reports captured by HoverLog.
 * Painting tests render a control over a fixed opaque backdrop and compare pixels with colours
 * built from the editor palette, using inkRow to find where a stroke crosses a column. Within each
 * scope the ThemeScope is created before any palette or cardColour lookup, so expected colours
 * match the theme being painted.
 */
#include "editor/EditorPalette.h"
#include "editor/ParameterCombo.h"
#include "editor/ParameterSlider.h"
#include "editor/ParameterToggle.h"
#include "engine/CaldrinAudioProcessor.h"
#include "engine/FactoryPresets.h"
#include "engine/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>
#include "support/ThemeScope.h"

namespace
{
// One captured hover call. value is the normalised value the control passed, which the tests
// compare with convertTo0to1 or getValue on the parameter.
struct HoverReport
{
    juce::String title, text;
    ControlVisualType type;
    float value;
};

// The callback lambda captures this, so the log must outlive every control holding it. As a
// fixture member it outlives the controls each test creates locally.
struct HoverLog
{
    // Every call returns a new callback, but all of them append to the same reports vector in call
    // order.
    HoverCallback callback()
    {
        return [this] (const juce::String& title, const juce::String& text, ControlVisualType type, float value)
        { reports.push_back ({ title, text, type, value }); };
    }

    // Tests clear this right before the action under test, so only that action's reports are
    // counted.
    std::vector<HoverReport> reports;
};

// Counts what the host would see of a parameter: value changes and change gestures.
struct ParameterWatch : juce::AudioProcessorParameter::Listener
{
    // Registers on construction and unregisters in the destructor, so the parameter must outlive
    // the watch. The watch's scope is the counting window; the combo test makes a fresh watch per
    // click to get per-click counts.
    explicit ParameterWatch (juce::RangedAudioParameter* p) : parameter (p) { parameter->addListener (this); }
    ~ParameterWatch() override { parameter->removeListener (this); }

    // Counts every value change, whatever its index or new value.
    void parameterValueChanged (int, float) override { ++changes; }
    // Begins and ends are counted separately. A single well-formed gesture leaves begins == ends
    // == 1.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::RangedAudioParameter* parameter;
    int changes = 0, begins = 0, ends = 0;
};

// Builds a synthetic event from the main mouse source, with the component as both event and
// originating component. The position doubles as the mouse-down position. Because tests call the
// handlers directly, no real input or window is needed; clicks and dragged pass straight through.
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = {},
                          int clicks = 1, bool dragged = false)
{
    // One timestamp serves as both the event time and the mouse-down time, so every event looks as
    // if it starts at its own press.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, clicks,
                             dragged);
}

// Opaque colour under every painted control. Pixels the control leaves untouched must equal it
// exactly, which is why some checks use tolerance 0.
const juce::Colour backdrop (0xff404850);

// Paints the component over an opaque backdrop, so colours can be compared as they show.
juce::Image paintOverBackdrop (juce::Component& component)
{
    // Cleared, transparent ARGB image the size of the component.
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    // Filling first makes translucent paint composite onto an opaque colour, so results can be
    // predicted with Colour::overlaidWith.
    g.fillAll (backdrop);
    // Paints the component and its children; the true argument ignores the component's own alpha
    // setting.
    component.paintEntireComponent (g, true);
    return image;
}

// Sum of absolute differences over the four 8-bit channels, from 0 to 1020. For example, opaque
// black against opaque white gives 255 × 3 = 765.
int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
         + std::abs (a.getBlue() - b.getBlue()) + std::abs (a.getAlpha() - b.getAlpha());
}

// Checks the distance against the tolerance and prints both colours, alpha included, on failure.
// The arguments are evaluated more than once, so pass plain values.
#define EXPECT_COLOUR_NEAR(actual, expected, tolerance)                                                  \
    EXPECT_LE (colourDistance ((actual), (expected)), (tolerance))                                       \
        << "actual " << (actual).toDisplayString (true) << " expected " << (expected).toDisplayString (true)

// The mean row of the pixels in column x (rows y0..y1) that stand out from the given background.
std::optional<float> inkRow (const juce::Image& image, int x, int y0, int y1, juce::Colour background, int threshold = 60)
{
    // A difference-weighted centroid. Rows 10 (difference 60) and 11 (difference 180) give (600 +
    // 1980) / 240 = 10.75.
    float sum = 0.0f, weight = 0.0f;

    // y1 is inclusive.
    for (int y = y0; y <= y1; ++y)
    {
        const int difference = colourDistance (image.getPixelAt (x, y), background);

        // Pixels below the threshold, such as faint fills or anti-alias fringes, add nothing to
        // the centroid.
        if (difference >= threshold)
        {
            sum += (float) y * (float) difference;
            weight += (float) difference;
        }
    }

    // No pixel in the column stands out, so there is no ink to place; callers assert has_value.
    if (weight == 0.0f)
        return std::nullopt;

    return sum / weight;
}

// Expected card colour as it shows over the backdrop. It reads lightThemeActive and the palette at
// call time, so call it after the ThemeScope of the scope doing the check.
juce::Colour cardColour()
{
    return backdrop.overlaidWith (lightThemeActive ? juce::Colour (0xddfbfcff) : getEditorPalette().well.withAlpha (0.92f));
}

// Shared hint text, used to check that tooltips and hover texts pass through unchanged.
const juce::String cutoffHint = "The brightness door. Lower cutoff sounds darker; higher cutoff reveals more harmonics.";

// Each test gets a fresh processor and parameter tree, so values set in one test never reach
// another.
class ParameterControls : public ::testing::Test
{
protected:
    // Tests call this only for ids the tree holds, and dereference the result.
    juce::RangedAudioParameter* parameter (const juce::String& id) { return tree.getParameter (id); }

    CaldrinAudioProcessor processor;
    // Declared after processor, so the reference is bound only once the processor exists.
    juce::AudioProcessorValueTreeState& tree = processor.parameters;
    HoverLog hovers;
};
} // namespace

// The first two cases check that small sizes clamp to zero instead of going negative. At 160×30
// the knob ends up zero high; at 20 wide the strip ends up zero wide. In the 166×36 strip, 12 px
// insets on each side leave 166 − 24 = 142.
TEST_F (ParameterControls, SliderStyleAndLayout)
{
    struct Case { const char* id; int width, height; bool rotary; juce::Rectangle<int> sliderBounds; };
    const Case cases[] = {
        { "master.volume", 160, 120, true, { 0, 41, 160, 78 } },  // knob and text box under a 40 px card
        { "master.volume", 160, 30, true, { 0, 31, 160, 0 } },
        { "filter.cutoff", 166, 36, false, { 12, 19, 142, 16 } }, // an 18 px strip along the bottom
        { "filter.cutoff", 20, 10, false, { 12, 1, 0, 8 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.width) + "x" + juce::String (c.height));
        // The visual type is filter in every case, so rotary versus linear follows from the
        // parameter id, not from the type.
        ParameterSlider control (tree, c.id, "Label", cutoffHint, ControlVisualType::filter, {});
        control.setSize (c.width, c.height);
        auto& slider = control.getSlider();

        EXPECT_EQ (control.isRotary(), c.rotary);
        EXPECT_EQ (slider.getBounds(), c.sliderBounds);
        EXPECT_EQ (slider.getSliderStyle(),
                   c.rotary ? juce::Slider::RotaryHorizontalVerticalDrag : juce::Slider::LinearHorizontal);
        EXPECT_EQ (slider.getTextBoxPosition(), c.rotary ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox);
        EXPECT_EQ (slider.getTextBoxWidth(), c.rotary ? 92 : 0);
        EXPECT_EQ (slider.getTextBoxHeight(), c.rotary ? 22 : 0);
        // Only the rotary style has a text box, so editability is checked only there.
        if (c.rotary)
        {
            EXPECT_TRUE (slider.isTextBoxEditable());
        }

        // Both styles get the same rotary angles. Measured clockwise from twelve o'clock, 1.18π to
        // 2.82π is a 1.64π sweep with its gap centred at the bottom.
        const auto angles = slider.getRotaryParameters();
        EXPECT_FLOAT_EQ (angles.startAngleRadians, juce::MathConstants<float>::pi * 1.18f);
        EXPECT_FLOAT_EQ (angles.endAngleRadians, juce::MathConstants<float>::pi * 2.82f);
        EXPECT_TRUE (angles.stopAtEnd);
        EXPECT_EQ (slider.getTooltip(), cutoffHint);
        EXPECT_TRUE (slider.isVisible());
    }
}

// Checks that the slider copies range, interval, skew and the parameter's default from the bound
// parameter.
TEST_F (ParameterControls, SliderTakesTheParameterRangeValueAndDefault)
{
    struct Case { const char* id; double minimum, maximum, interval, skew, defaultValue; };
    const Case cases[] = {
        { "filter.cutoff", 20.0, 20000.0, 0.01, 0.25, 9000.0 },
        { "osc1.octave", -2.0, 2.0, 1.0, 1.0, 0.0 },
        { "amp.attack", 0.001, 8.0, 0.001, 0.35, 0.01 },
        { "master.volume", 0.0, 1.0, 0.001, 1.0, 0.75 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // The parameter is set to its maximum before the control is built, so the slider's initial
        // value must come from the parameter, not its default.
        setPlainParameterValue (tree, c.id, (float) c.maximum);
        ParameterSlider control (tree, c.id, "Label", "hint", ControlVisualType::level, {});
        const auto& slider = control.getSlider();

        EXPECT_NEAR (slider.getMinimum(), c.minimum, 1.0e-6);
        // The maximum gets a looser tolerance than the minimum because it goes through a float
        // round trip; 20000 as a float is checked to 1e-3.
        EXPECT_NEAR (slider.getMaximum(), c.maximum, 1.0e-3);
        EXPECT_NEAR (slider.getInterval(), c.interval, 1.0e-6);
        EXPECT_NEAR (slider.getSkewFactor(), c.skew, 1.0e-6);
        EXPECT_NEAR (slider.getValue(), c.maximum, 1.0e-3);
        EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
        // The double-click return value is the parameter's default in plain units, such as 9000
        // for the cutoff.
        EXPECT_NEAR (slider.getDoubleClickReturnValue(), c.defaultValue, 1.0e-4);
    }

    // Without a parameter there is nothing to return to.
    ParameterSlider unbound (tree, "no.such", "Label", "hint", ControlVisualType::level, {});
    // An unbound id leaves double-click return off, but building the slider still succeeds.
    EXPECT_FALSE (unbound.getSlider().isDoubleClickReturnEnabled());
}

TEST_F (ParameterControls, HoverReportsOnMouseEnterOnly)
{
    setPlainParameterValue (tree, "filter.resonance", 0.73f);  // normalised 0.7
    setPlainParameterValue (tree, "filter.type", 2.0f);         // normalised 1

    // In every case reportedType equals type, so the control passes its visual type through as
    // given. Unbound controls and toggles report 0.5.
    struct Case { const char* kind; const char* id; ControlVisualType type; ControlVisualType reportedType; float value; };
    const Case cases[] = {
        { "slider", "filter.resonance", ControlVisualType::filter, ControlVisualType::filter, 0.7f },
        { "slider", "no.such", ControlVisualType::envelope, ControlVisualType::envelope, 0.5f },
        { "combo", "filter.type", ControlVisualType::filter, ControlVisualType::filter, 1.0f },
        { "combo", "no.such", ControlVisualType::routing, ControlVisualType::routing, 0.5f },
        { "toggle", "lfo.sync", ControlVisualType::none, ControlVisualType::none, 0.5f },
        { "toggle", "osc1.on", ControlVisualType::none, ControlVisualType::none, 0.5f },  // on, still 0.5
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind) + " " + c.id);
        const juce::String kind (c.kind);
        // Held as a base pointer and replaced each iteration, so each control, and its use of the
        // callback, ends before the next one is built.
        std::unique_ptr<juce::Component> control;

        // Toggles take no visual type and are expected to report none.
        if (kind == "slider")
            control = std::make_unique<ParameterSlider> (tree, c.id, "Resonance", "Boosts.", c.type, hovers.callback());
        else if (kind == "combo")
            control = std::make_unique<ParameterCombo> (tree, c.id, "Resonance", "Boosts.", c.type, hovers.callback());
        else
            control = std::make_unique<ParameterToggle> (tree, c.id, "Resonance", "Boosts.", hovers.callback());

        control->setSize (160, 50);
        // Cleared after sizing, so only the mouseEnter below is counted.
        hovers.reports.clear();

        // Calls the wrapper's own handler; the report must come from entering the control as a
        // whole.
        control->mouseEnter (mouseAt (*control, { 20.0f, 10.0f }));
        ASSERT_EQ (hovers.reports.size(), 1u);
        EXPECT_EQ (hovers.reports[0].title, "Resonance");
        EXPECT_EQ (hovers.reports[0].text, "Boosts.");
        EXPECT_EQ (hovers.reports[0].type, c.reportedType);
        EXPECT_FLOAT_EQ (hovers.reports[0].value, c.value);

        // Moving within the control, or entering a child widget directly, tells nothing new.
        control->mouseMove (mouseAt (*control, { 30.0f, 12.0f }));
        // Uses the first child if there is one. The test expects entering it to add no report, so
        // only the control's own mouseEnter reports.
        if (auto* child = control->getChildComponent (0))
            child->mouseEnter (mouseAt (*child, { 2.0f, 2.0f }));
        EXPECT_EQ (hovers.reports.size(), 1u);
    }

    // A control without a callback reports nothing and still works.
    ParameterSlider silent (tree, "filter.cutoff", "Cutoff", "hint", ControlVisualType::filter, {});
    silent.mouseEnter (mouseAt (silent, { 5.0f, 5.0f }));
    // The synchronous notification makes the value reach the parameter before the next line reads
    // it.
    silent.getSlider().setValue (500.0, juce::sendNotificationSync);
    EXPECT_NEAR (getPlainParameterValue (tree, "filter.cutoff"), 500.0f, 0.01f);
}

TEST_F (ParameterControls, SliderFollowsTheParameterAndReportsEveryChange)
{
    auto* cutoff = parameter ("filter.cutoff");
    ParameterSlider control (tree, "filter.cutoff", "Cutoff", cutoffHint, ControlVisualType::filter, hovers.callback());
    control.setSize (200, 40);
    // Cleared after construction and sizing, so only the external change below is counted.
    hovers.reports.clear();

    // A change from elsewhere (a preset load, the host) reaches the slider and is reported.
    setPlainParameterValue (tree, "filter.cutoff", 1000.0f);
    EXPECT_NEAR (control.getSlider().getValue(), 1000.0, 0.01);
    ASSERT_EQ (hovers.reports.size(), 1u);
    EXPECT_EQ (hovers.reports[0].title, "Cutoff");
    EXPECT_EQ (hovers.reports[0].text, cutoffHint);
    EXPECT_EQ (hovers.reports[0].type, ControlVisualType::filter);
    // The hover value is normalised, so it is compared with convertTo0to1 of the plain value.
    EXPECT_FLOAT_EQ (hovers.reports[0].value, cutoff->convertTo0to1 (1000.0f));

    // A drag along the strip is one change gesture, however many steps it takes.
    ParameterWatch watch (cutoff);
    hovers.reports.clear();
    auto& slider = control.getSlider();
    // Drags along the vertical middle of the slider. Moving right from x 20 to x 150 on a
    // horizontal strip raises the cutoff above 1000.
    const float y = (float) slider.getHeight() / 2.0f;
    slider.mouseDown (mouseAt (slider, { 20.0f, y }));
    slider.mouseDrag (mouseAt (slider, { 90.0f, y }, {}, 1, true));
    slider.mouseDrag (mouseAt (slider, { 150.0f, y }, {}, 1, true));
    slider.mouseUp (mouseAt (slider, { 150.0f, y }, {}, 1, true));

    // The whole press, two drags and release are one host gesture.
    EXPECT_EQ (watch.begins, 1);
    EXPECT_EQ (watch.ends, 1);
    // Two drag steps give at least two value changes; the press may add more.
    EXPECT_GE (watch.changes, 2);
    EXPECT_GT (getPlainParameterValue (tree, "filter.cutoff"), 1000.0f);
    // The test expects exactly one hover report for each parameter change, so the two counts
    // match.
    ASSERT_EQ ((int) hovers.reports.size(), watch.changes);
    // The last report carries the final normalised value.
    EXPECT_FLOAT_EQ (hovers.reports.back().value, cutoff->getValue());
}

TEST_F (ParameterControls, PresetLoadReportsEachChangedSliderInTurn)
{
    // Sliders in canonical parameter order, labelled by identifier.
    const juce::StringArray ids { "osc1.fine", "filter.cutoff", "filter.resonance", "amp.attack", "amp.release",
                                  "lfo.rate", "lfo.amount", "master.volume" };
    // All sliders stay alive until the end, so each listens while the preset loads.
    std::vector<std::unique_ptr<ParameterSlider>> sliders;

    for (const auto& id : ids)
        sliders.push_back (std::make_unique<ParameterSlider> (tree, id, id, "hint", ControlVisualType::level, hovers.callback()));

    // The first preset that moves at least two of them away from the current values.
    const auto& bank = getFactoryPresets();
    int index = -1;
    juce::StringArray changed;

    // The condition index < 0 stops the search at the first preset that qualifies.
    for (int i = 0; i < (int) bank.size() && index < 0; ++i)
    {
        changed.clear();
        // changed keeps ids in the order the preset stores its values. That is the order the
        // reports are expected in. Normalised values are compared exactly, so any difference
        // counts as a change.
        for (const auto& value : bank[(size_t) i].values)
            if (ids.contains (value.id) && parameter (value.id)->convertTo0to1 (value.value) != parameter (value.id)->getValue())
                changed.add (value.id);

        // At least two changes are required so that the order of the reports is actually tested.
        if (changed.size() >= 2)
            index = i;
    }

    // Fails here if no factory preset moves two of these sliders.
    ASSERT_GE (index, 0);
    hovers.reports.clear();
    // Reports are checked right after this call returns, so the parameter updates and the slider
    // reports must happen during it.
    processor.presetManager.applyFactoryPreset (index);

    ASSERT_EQ ((int) hovers.reports.size(), changed.size());
    for (int i = 0; i < changed.size(); ++i)
    {
        EXPECT_EQ (hovers.reports[(size_t) i].title, changed[i]);
        // Each report carries the parameter's normalised value after the load.
        EXPECT_FLOAT_EQ (hovers.reports[(size_t) i].value, parameter (changed[i])->getValue());
    }
}

TEST_F (ParameterControls, DoubleClickOrAltClickRestoresTheDefault)
{
    auto* cutoff = parameter ("filter.cutoff");
    ParameterSlider control (tree, "filter.cutoff", "Cutoff", cutoffHint, ControlVisualType::filter, hovers.callback());
    control.setSize (200, 40);
    auto& slider = control.getSlider();

    struct Case { const char* how; juce::ModifierKeys mods; int clicks; };
    const Case cases[] = {
        { "double-click", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 2 },
        { "alt-click", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier), 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        // Moving off the default before each case makes the restore a real change to 9000.
        setPlainParameterValue (tree, "filter.cutoff", 200.0f);
        hovers.reports.clear();
        // A fresh watch per case, so the counts cover one restore.
        ParameterWatch watch (cutoff);
        const auto event = mouseAt (slider, { 40.0f, 8.0f }, c.mods, c.clicks);

        // A double-click goes to mouseDoubleClick; an alt-click is an ordinary single-click
        // mouseDown with the alt modifier.
        if (c.clicks == 2)
            slider.mouseDoubleClick (event);
        else
            slider.mouseDown (event);

        // 9000 is the cutoff default from the range test.
        EXPECT_NEAR (getPlainParameterValue (tree, "filter.cutoff"), 9000.0f, 0.01f);
        // The restore is wrapped in exactly one host gesture.
        EXPECT_EQ (watch.begins, 1);
        EXPECT_EQ (watch.ends, 1);
        ASSERT_EQ (hovers.reports.size(), 1u);
        EXPECT_FLOAT_EQ (hovers.reports[0].value, cutoff->convertTo0to1 (9000.0f));
    }
}

// Clicks step forward and wrap from the last choice to the first. osc1.wave starts at index 2, so
// the first click gives index 3, "Square", and the second wraps to index 0, "Sine".
TEST_F (ParameterControls, ComboClicksStepThroughTheChoicesAndWrap)
{
    struct Case { const char* id; float start; std::vector<const char*> afterEachClick; };
    const Case cases[] = {
        { "osc1.wave", 2.0f, { "Square", "Sine", "Triangle", "Saw" } },
        { "lfo.wave", 0.0f, { "Triangle", "Square", "Sine" } },
        { "lfo.division", 4.0f, { "1/8T", "1 bar", "1/2" } },
        { "voice.mode", 0.0f, { "Mono", "Poly" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        setPlainParameterValue (tree, c.id, c.start);
        // Choices are reachable only through AudioParameterChoice. The assertion ends the case if
        // the id is not a choice parameter.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter (c.id));
        ASSERT_NE (choice, nullptr);

        ParameterCombo control (tree, c.id, "Label", "Hint.", ControlVisualType::modulation, hovers.callback());
        control.setSize (166, 36);
        auto& box = control.getComboBox();

        // Items mirror the parameter's choices in order. Ids are index + 1 because ComboBox
        // reserves id 0 for no selection.
        ASSERT_EQ (box.getNumItems(), choice->choices.size());
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            EXPECT_EQ (box.getItemText (i), choice->choices[i]);
            EXPECT_EQ (box.getItemId (i), i + 1);
        }

        // The start value is a plain choice index, so it must match the selected item index.
        EXPECT_EQ (box.getSelectedItemIndex(), (int) c.start);
        hovers.reports.clear();

        for (const auto* expected : c.afterEachClick)
        {
            // A fresh watch per click, so each click is checked on its own.
            ParameterWatch watch (choice);
            hovers.reports.clear();
            // The click goes to the wrapper, not the combo box, which stays hidden and does not
            // open its menu here.
            control.mouseDown (mouseAt (control, { 50.0f, 20.0f }, juce::ModifierKeys::leftButtonModifier));

            EXPECT_EQ (box.getText(), expected);
            EXPECT_EQ (choice->getCurrentChoiceName(), expected);
            // Each click is one value change inside one host gesture.
            EXPECT_EQ (watch.changes, 1);
            EXPECT_EQ (watch.begins, 1);
            EXPECT_EQ (watch.ends, 1);
            ASSERT_EQ (hovers.reports.size(), 1u);
            EXPECT_EQ (hovers.reports[0].title, "Label");
            EXPECT_EQ (hovers.reports[0].type, ControlVisualType::modulation);
            // The reported value is index / (count − 1). With lfo.wave's three choices, index 1
            // gives 0.5.
            EXPECT_FLOAT_EQ (hovers.reports[0].value,
                             (float) choice->getIndex() / (float) (choice->choices.size() - 1));
        }
    }

    // Any button and modifiers step the same way.
    setPlainParameterValue (tree, "voice.mode", 0.0f);
    ParameterCombo voice (tree, "voice.mode", "Voice", "Poly plays chords.", ControlVisualType::routing, {});
    // A right-button click with shift held still steps one choice forward, from 0 to 1.
    voice.mouseDown (mouseAt (voice, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier
                                                                          | juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (getPlainParameterValue (tree, "voice.mode"), 1.0f);
}

TEST_F (ParameterControls, ComboWithNothingSelectedStepsToTheSecondChoice)
{
    ParameterCombo control (tree, "osc1.wave", "Waveform", "Shape.", ControlVisualType::waveform, hovers.callback());
    // Id 0 clears the box's selection without notifying, so the parameter keeps its value.
    control.getComboBox().setSelectedId (0, juce::dontSendNotification);
    control.mouseDown (mouseAt (control, { 5.0f, 5.0f }));

    // With nothing selected, the click behaves as a step from index 0 and lands on index 1,
    // "Triangle".
    EXPECT_EQ (control.getComboBox().getText(), "Triangle");
    EXPECT_EQ (getPlainParameterValue (tree, "osc1.wave"), 1.0f);
}

TEST_F (ParameterControls, ComboWithoutChoicesIgnoresClicks)
{
    // One id is not in the tree and one names a non-choice parameter. Both give a combo with no
    // items.
    for (const char* id : { "no.such", "osc1.level" })
    {
        SCOPED_TRACE (id);
        ParameterCombo control (tree, id, "Label", "Hint.", ControlVisualType::routing, hovers.callback());
        control.setSize (100, 40);
        // osc1.level is read in both cases to show that the click leaves it unchanged.
        const float before = getPlainParameterValue (tree, "osc1.level");
        hovers.reports.clear();

        control.mouseDown (mouseAt (control, { 5.0f, 5.0f }));

        // With no items there is nothing to step to, so the click changes nothing and reports
        // nothing.
        EXPECT_EQ (control.getComboBox().getNumItems(), 0);
        EXPECT_TRUE (hovers.reports.empty());
        EXPECT_EQ (getPlainParameterValue (tree, "osc1.level"), before);
    }
}

TEST_F (ParameterControls, ComboBoxIsHiddenAndFollowsTheParameter)
{
    const juce::String hint = "Low-pass removes highs.";
    ParameterCombo control (tree, "filter.type", "Type", hint, ControlVisualType::filter, hovers.callback());
    control.setSize (166, 36);
    auto& box = control.getComboBox();

    // The box is hidden but kept as a child filling the control, which does its own painting.
    EXPECT_FALSE (box.isVisible());
    EXPECT_EQ (box.getParentComponent(), &control);
    EXPECT_EQ (box.getBounds(), control.getLocalBounds());
    EXPECT_EQ (box.getTooltip(), hint);
    EXPECT_EQ (box.getJustificationType().getFlags(), juce::Justification::centred);
    EXPECT_TRUE (control.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // The initial filter type is read from the parameter when the control is built.
    EXPECT_EQ (box.getText(), "Low-pass 24 dB");
    setPlainParameterValue (tree, "filter.type", 2.0f);
    // Plain value 2 is index 2, selected as id 3.
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (box.getText(), "High-pass 12 dB");
}

TEST_F (ParameterControls, ToggleBindsItsButton)
{
    const juce::String hint = "Locks the LFO to the host tempo so movement follows the song.";
    ParameterToggle control (tree, "lfo.sync", "Sync", hint, hovers.callback());
    auto& button = control.getButton();

    EXPECT_EQ (button.getButtonText(), "Sync");
    EXPECT_EQ (button.getTooltip(), hint);
    EXPECT_TRUE (button.isVisible());
    control.setSize (120, 30);
    // The button is inset 4 px on every side: 120 − 8 = 112 wide and 30 − 8 = 22 high.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (4, 4, 112, 22));
    control.setSize (6, 5);
    // At 6×5 the inset would go negative, so the size clamps to zero.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (4, 4, 0, 0));

    EXPECT_FALSE (button.getToggleState());
    // An external parameter change reaches the button's toggle state.
    setPlainParameterValue (tree, "lfo.sync", 1.0f);
    EXPECT_TRUE (button.getToggleState());

    ParameterWatch watch (parameter ("lfo.sync"));
    // A button change reaches the parameter as one host gesture.
    button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (getPlainParameterValue (tree, "lfo.sync"), 0.0f);
    EXPECT_EQ (watch.begins, 1);
    EXPECT_EQ (watch.ends, 1);
    EXPECT_TRUE (hovers.reports.empty());  // a toggle reports only on mouse enter
}

TEST_F (ParameterControls, LevelCardInBothThemes)
{
    for (const bool light : { false, true })
    {
        SCOPED_TRACE (light ? "light" : "dark");
        // Created first, so the palette and cardColour below read the theme being tested.
        ThemeScope theme (light);
        const auto palette = getEditorPalette();
        ParameterSlider control (tree, "osc1.level", "Level", "hint", ControlVisualType::level, {});
        control.setSize (166, 56);  // card (2, 2, 162, 32); bar (9, 21, 148, 8) filled to 0.8
        const auto image = paintOverBackdrop (control);
        const auto card = cardColour();

        // x 5 lies inside the card, left of the bar, so it shows plain card.
        EXPECT_COLOUR_NEAR (image.getPixelAt (5, 25), card, 3);
        // Row 32 is below the bar but still inside the card, which ends at row 34.
        EXPECT_COLOUR_NEAR (image.getPixelAt (20, 32), card, 3);
        EXPECT_COLOUR_NEAR (image.getPixelAt (20, 36), backdrop, 0);  // the bottom 20 px belong to the strip

        // The outline straddles the card's top edge.
        EXPECT_COLOUR_NEAR (image.getPixelAt (80, 1), backdrop.overlaidWith (palette.accent.withAlpha (light ? 0.15f : 0.18f)), 12);

        // The empty part of the bar is a third-accent tint over the card, with a lighter alpha in
        // the light theme.
        const auto empty = card.overlaidWith (palette.thirdAccent.withAlpha (light ? 0.18f : 0.22f));
        EXPECT_COLOUR_NEAR (image.getPixelAt (145, 25), empty, 4);
        // Filled to 0.8, the bar ends near 9 + 0.8 × 148 ≈ 127. So x 60 is in the filled part and
        // x 145 in the empty part.
        EXPECT_COLOUR_NEAR (image.getPixelAt (60, 25), empty.overlaidWith (palette.thirdAccent.withAlpha (light ? 0.72f : 0.82f)), 4);
    }
}

TEST_F (ParameterControls, RotaryCardStaysFortyPixelsHigh)
{
    // The dark theme is enough here: only the card's height is checked.
    ThemeScope theme (false);
    ParameterSlider control (tree, "master.volume", "Master", "hint", ControlVisualType::level, {});
    control.setSize (160, 120);
    const auto image = paintOverBackdrop (control);

    EXPECT_COLOUR_NEAR (image.getPixelAt (30, 36), cardColour(), 3);
    // Row 40 is the gap between the 40 px card and the knob, which starts at row 41.
    EXPECT_COLOUR_NEAR (image.getPixelAt (30, 40), backdrop, 0);  // between the card and the knob
    EXPECT_EQ (control.getSlider().getY(), 41);
}

TEST_F (ParameterControls, KeyboardMarkerFollowsTheValue)
{
    // A 166 x 56 slider: keys in (9, 8, 148, 20); rows 20..27 are below the black keys.
    // `beside` is a pixel on a white key under the marker, `farKey` a white key away from it.
    struct Case { const char* id; const char* label; float plain; int markerX; int whiteKeys; int beside, farKey; };
    // markerX is 9 + normalised value × 148. The centre octave value 0 gives 9 + 0.5 × 148 = 83.
    const Case cases[] = {
        { "osc1.octave", "Octave", 0.0f, 83, 10, 79, 1 },    // centre: on the boundary of white keys 4 and 5
        { "osc1.octave", "Octave", -2.0f, 9, 10, 11, 8 },
        { "osc1.octave", "Octave", 2.0f, 157, 10, 152, 1 },
        { "osc1.semitone", "Semitone", 6.0f, 120, 14, 117, 1 },
    };

    for (const bool light : { false, true })
    {
        ThemeScope theme (light);
        // Expected white-key colour for each theme, taken as given.
        const auto whiteKey = juce::Colour (light ? 0xffedf3f8 : 0xff20283b);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.label) + " " + juce::String (c.plain) + (light ? " light" : " dark"));
            setPlainParameterValue (tree, c.id, c.plain);
            ParameterSlider control (tree, c.id, c.label, "hint", ControlVisualType::pitch, {});
            control.setSize (166, 56);
            const auto image = paintOverBackdrop (control);
            // Width of one white key: 148 / 10 = 14.8 px for the octave, about 10.6 px for 14
            // keys.
            const float kw = 148.0f / (float) c.whiteKeys;

            // Row 24 is below the black keys, and the marker line must be the exact hot accent.
            EXPECT_EQ (image.getPixelAt (c.markerX, 24), getHotAccentColour());

            // Beside the line the marker tints the white key it lies on; other keys keep their colour.
            EXPECT_COLOUR_NEAR (image.getPixelAt (c.beside, 24),
                                whiteKey.overlaidWith (getAccentColour().withAlpha (light ? 0.48f : 0.58f)), 4);
            // Samples the centre of white key farKey. Key 1 at 14.8 px is 9 + 1.5 × 14.8 ≈ 31.
            EXPECT_COLOUR_NEAR (image.getPixelAt (juce::roundToInt (9.0f + ((float) c.farKey + 0.5f) * kw), 24), whiteKey, 2);

            // At the ends the marker is cut at the key area's edge.
            if (c.markerX == 9)
            {
                // x 7 is left of the key area, which starts at 9, so a marker at the left end must
                // not spill onto the card.
                EXPECT_COLOUR_NEAR (image.getPixelAt (7, 24), cardColour(), 3);
            }
        }
    }
}

TEST_F (ParameterControls, FineShowsACentreLineAndTheValue)
{
    ThemeScope theme (false);
    setPlainParameterValue (tree, "osc1.fine", 50.0f);  // normalised 0.75
    ParameterSlider control (tree, "osc1.fine", "Fine", "hint", ControlVisualType::pitch, {});
    control.setSize (166, 56);  // picture (9, 21, 148, 8)
    const auto image = paintOverBackdrop (control);

    // The marker sits at 9 + 0.75 × 148 = 120, at row 23.
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (9.0f + 0.75f * 148.0f), 23), getHotAccentColour());
    // Row 25, the middle of the picture's rows 21..28, carries a faint white centre line. Row 23
    // at the same column shows plain card.
    EXPECT_COLOUR_NEAR (image.getPixelAt (40, 25), cardColour().overlaidWith (juce::Colour (0x55ffffff)), 3);
    EXPECT_COLOUR_NEAR (image.getPixelAt (40, 23), cardColour(), 3);
}

TEST_F (ParameterControls, CurvePicturesFollowTheValue)
{
    // A 300 x 120 slider: picture (9, 21, 282, 72).
    constexpr float x0 = 9.0f, y0 = 21.0f, w = 282.0f, h = 72.0f;

    // mid is 21 + 36 = 57, and a full swing is 0.42 × 72 = 30.24 px.
    constexpr float mid = y0 + h / 2.0f, swing = 0.42f * h;

    struct Point { float t, y; };
    struct Case { const char* id; ControlVisualType type; float plain; std::vector<Point> points; };
    const Case cases[] = {
        // Low-pass knee at the value (normalised 0.5): full on the left, nothing on the right, the
        // curve at 0.5 + 0.24 of the bump at the knee.
        { "filter.resonance", ControlVisualType::filter, 0.55f, { { 0.1f, y0 + 0.27f }, { 0.95f, y0 + h - 0.13f }, { 0.5f, y0 + h * (1.0f - 0.74f) } } },
        { "filter.resonance", ControlVisualType::filter, 0.91f, { { 0.5f, y0 }, { 0.9f, y0 + h * (1.0f - 0.74f) } } },
        // One cycle at value 0: peaks at 1/4 and 3/4, crossing at 1/2.
        { "lfo.amount", ControlVisualType::modulation, 0.0f, { { 0.25f, mid - swing }, { 0.5f, mid }, { 0.75f, mid + swing } } },
        // Four cycles at value 1: crossings every 1/8.
        { "lfo.amount", ControlVisualType::modulation, 1.0f, { { 0.125f, mid }, { 0.375f, mid }, { 0.625f, mid } } },
    };

    ThemeScope theme (false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.plain));
        setPlainParameterValue (tree, c.id, c.plain);
        ParameterSlider control (tree, c.id, "Label", "hint", c.type, {});
        control.setSize (300, 120);
        const auto image = paintOverBackdrop (control);

        for (const auto& p : c.points)
        {
            // Converts the fraction to a column: t 0.25 gives 9 + 70.5 = 79.5, rounded to 80.
            const int x = juce::roundToInt (x0 + p.t * w);
            // Rows 19..96 reach a little past the picture (21..92), so strokes drawn on its edges
            // are still found.
            const auto row = inkRow (image, x, 19, 96, cardColour());
            ASSERT_TRUE (row.has_value()) << "t " << p.t;
            EXPECT_NEAR (*row, p.y, 1.5f) << "t " << p.t;
        }
    }
}

TEST_F (ParameterControls, EnvelopeCornersFollowTheValue)
{
    // A 300 x 120 slider: picture (9, 21, 282, 72); the stroke passes through the four corners.
    constexpr float x0 = 9.0f, y0 = 21.0f, w = 282.0f, h = 72.0f;
    ThemeScope theme (false);

    for (const float v : { 0.2f, 0.8f })
    {
        SCOPED_TRACE (v);
        setPlainParameterValue (tree, "amp.sustain", v);
        ParameterSlider control (tree, "amp.sustain", "Sustain", "hint", ControlVisualType::envelope, {});
        control.setSize (300, 120);
        const auto image = paintOverBackdrop (control);

        // Between the sustain corner and the end the line runs straight: check its middle.
        const float sustainY = y0 + (0.55f * (1.0f - v) + 0.2f) * h;
        const float endY = y0 + h - v * h;
        const auto middle = inkRow (image, juce::roundToInt (x0 + 0.79f * w), 19, 96, cardColour());
        ASSERT_TRUE (middle.has_value());
        EXPECT_NEAR (*middle, (sustainY + endY) / 2.0f, 1.5f);

        // The attack peak touches the top of the picture at (0.22 v + 0.12) w.
        const int peakX = juce::roundToInt (x0 + (0.22f * v + 0.12f) * w);
        const auto peak = inkRow (image, peakX, 19, 96, cardColour());
        ASSERT_TRUE (peak.has_value());
        // The stroke's ink centre is expected half a pixel below the picture's top edge.
        EXPECT_NEAR (*peak, y0 + 0.5f, 1.5f);
    }
}

TEST_F (ParameterControls, ChoiceIconsShowEachChoice)
{
    // A 300 x 42 combo: icon (9, 20, 218, 16), a wave swings 0.4 x 16 px about row 28.
    constexpr float x0 = 9.0f, y0 = 20.0f, w = 218.0f, h = 16.0f;
    // Each shape maps t in 0..1 to −1..1, with positive values drawn upward.
    const std::function<float (float)> sine = [] (float t) { return std::sin (6.2831855f * t); };
    const std::function<float (float)> triangle = [] (float t) { return 1.0f - 4.0f * std::abs (t - 0.5f); };
    const std::function<float (float)> saw = [] (float t) { return 2.0f * t - 1.0f; };
    const std::function<float (float)> square = [] (float t) { return t < 0.5f ? 1.0f : -1.0f; };
    const std::function<float (float)> flat = [] (float) { return 0.0f; };

    struct Case { const char* id; const char* label; ControlVisualType type; int choice; std::function<float (float)> shape; };
    const Case cases[] = {
        { "osc1.wave", "Waveform", ControlVisualType::waveform, 0, sine },
        { "osc1.wave", "Waveform", ControlVisualType::waveform, 1, triangle },
        { "osc1.wave", "Waveform", ControlVisualType::waveform, 2, saw },
        { "osc1.wave", "Waveform", ControlVisualType::waveform, 3, square },
        // The LFO lists Sine, Triangle, Square: its third choice is a square, not a saw.
        { "lfo.wave", "Wave", ControlVisualType::modulation, 0, sine },
        { "lfo.wave", "Wave", ControlVisualType::modulation, 1, triangle },
        { "lfo.wave", "Wave", ControlVisualType::modulation, 2, square },
        { "lfo.division", "Division", ControlVisualType::modulation, 2, saw },
        { "lfo.division", "Division", ControlVisualType::modulation, 3, square },
        { "lfo.division", "Division", ControlVisualType::modulation, 5, flat },
        { "no.such", "Waveform", ControlVisualType::waveform, -1, flat },
    };

    for (const bool light : { false, true })
    {
        ThemeScope theme (light);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.label) + " " + juce::String (c.choice) + (light ? " light" : " dark"));
            // Stored as a plain choice index; the unbound case has no parameter to set and should
            // draw a flat line.
            setPlainParameterValue (tree, c.id, (float) c.choice);
            ParameterCombo control (tree, c.id, c.label, "hint", c.type, {});
            control.setSize (300, 42);
            const auto image = paintOverBackdrop (control);

            for (const float t : { 0.1f, 0.25f, 0.4f, 0.6f, 0.75f, 0.9f })
            {
                // A threshold of 40 accepts fainter pixels than the default 60 when finding the
                // icon's stroke.
                const auto row = inkRow (image, juce::roundToInt (x0 + t * w), 19, 38, cardColour(), 40);
                ASSERT_TRUE (row.has_value()) << "t " << t;
                // The expected row is 28 − shape × 6.4. A square at t 0.25 should sit near row
                // 21.6.
                EXPECT_NEAR (*row, y0 + h / 2.0f - c.shape (t) * h * 0.4f, 1.2f) << "t " << t;
            }
        }
    }
}

TEST_F (ParameterControls, FilterAndRoutingIcons)
{
    constexpr float x0 = 9.0f, y0 = 20.0f, w = 218.0f, h = 16.0f;
    ThemeScope theme (false);

    // Filter types: 24 dB falls as (1 - t)^2, 12 dB low-pass falls straight, high-pass rises.
    struct FilterCase { int choice; float at25, at50; };
    // at25 and at50 are the curve heights as fractions of the icon. For 24 dB, (1 − 0.25)² =
    // 0.5625 and (1 − 0.5)² = 0.25.
    for (const auto& c : { FilterCase { 0, 0.5625f, 0.25f }, FilterCase { 1, 0.75f, 0.5f }, FilterCase { 2, 0.25f, 0.5f } })
    {
        SCOPED_TRACE (c.choice);
        setPlainParameterValue (tree, "filter.type", (float) c.choice);
        ParameterCombo control (tree, "filter.type", "Type", "hint", ControlVisualType::filter, {});
        control.setSize (300, 42);
        const auto image = paintOverBackdrop (control);

        for (const auto& [t, f] : { std::pair<float, float> { 0.25f, c.at25 }, { 0.5f, c.at50 } })
        {
            const auto row = inkRow (image, juce::roundToInt (x0 + t * w), 19, 38, cardColour(), 40);
            ASSERT_TRUE (row.has_value());
            // Height is measured up from the icon's bottom: 0.5625 gives 36 − 9 = 27.
            EXPECT_NEAR (*row, y0 + h - f * h, 1.2f) << "t " << t;
        }
    }

    // Routing: the first choice is a third-accent box, any other a hot-accent box.
    for (const bool light : { false, true })
    {
        // Colours are read after this scope is created, so fill and cardColour match the theme.
        ThemeScope routingTheme (light);
        const auto palette = getEditorPalette();

        for (const int choice : { 0, 1, 2 })
        {
            SCOPED_TRACE (juce::String (choice) + (light ? " light" : " dark"));
            setPlainParameterValue (tree, "lfo.destination", (float) choice);
            ParameterCombo control (tree, "lfo.destination", "Destination", "hint", ControlVisualType::routing, {});
            control.setSize (300, 42);
            const auto image = paintOverBackdrop (control);
            // Choice 0 gets a third-accent fill and any other choice a hot-accent fill, with
            // theme-dependent alpha.
            const auto fill = choice == 0 ? palette.thirdAccent.withAlpha (light ? 0.55f : 0.7f)
                                          : getHotAccentColour().withAlpha (light ? 0.48f : 0.65f);

            // Column 60 at row 28, in the middle of the icon row, lies inside the box.
            EXPECT_COLOUR_NEAR (image.getPixelAt (60, 28), cardColour().overlaidWith (fill), 4);
            EXPECT_COLOUR_NEAR (image.getPixelAt (60, 21), cardColour(), 3);  // the box is inset 2 px
        }
    }
}

TEST_F (ParameterControls, ComboCardAndChoiceText)
{
    for (const bool light : { false, true })
    {
        SCOPED_TRACE (light ? "light" : "dark");
        ThemeScope theme (light);
        ParameterCombo control (tree, "voice.mode", "Voice", "hint", ControlVisualType::routing, {});
        control.setSize (300, 80);  // the card stops at 42 px: (2, 2, 296, 38)
        const auto image = paintOverBackdrop (control);

        EXPECT_COLOUR_NEAR (image.getPixelAt (5, 37), cardColour(), 3);
        EXPECT_COLOUR_NEAR (image.getPixelAt (5, 42), backdrop, 0);

        // The choice text ("Poly") stands in its colour at the right of the lower row (233..289, 21..34).
        const auto textColour = juce::Colour (light ? 0xff6f5f28 : 0xffffd36f);
        // Finds the pixel closest to the text colour in the right-hand part of the lower row. The
        // starting value of 1000 is far above the accepted 40.
        int closest = 1000;
        for (int y = 21; y < 35; ++y)
            for (int x = 233; x < 290; ++x)
                closest = juce::jmin (closest, colourDistance (image.getPixelAt (x, y), textColour));

        // Any pixel within 40 shows the text was drawn in that colour.
        EXPECT_LT (closest, 40);
    }
}

TEST_F (ParameterControls, SliderValueTextOnlyWithAParameter)
{
    ThemeScope theme (false);
    const juce::Colour valueColour (0xffffd36f);

    // Builds and paints a fresh control per id and returns its nearest distance to the value
    // colour within the value column.
    auto closestToValueColour = [&] (const juce::String& id)
    {
        ParameterSlider control (tree, id, "Cutoff", "hint", ControlVisualType::filter, {});
        control.setSize (200, 56);  // value column (143, 6, 48, 14)
        const auto image = paintOverBackdrop (control);
        int closest = 1000;

        for (int y = 6; y < 20; ++y)
            for (int x = 143; x < 191; ++x)
                closest = juce::jmin (closest, colourDistance (image.getPixelAt (x, y), valueColour));

        return closest;
    };

    // A bound slider draws its value text in that colour.
    EXPECT_LT (closestToValueColour ("filter.cutoff"), 40);
    // An unbound slider draws nothing near it.
    EXPECT_GT (closestToValueColour ("no.such"), 150);
}

TEST_F (ParameterControls, PicturesNeedMoreThanEightBySixPixels)
{
    ThemeScope theme (false);
    setPlainParameterValue (tree, "osc1.level", 0.0f);  // an empty level bar: one colour throughout

    // Picture height is H - 20 - 4 - 8 - 14 - 2 and its width W - 4 - 14.
    struct Case { int width, height; bool drawn; };
    // At 166 wide, heights 54 and 55 give picture heights 6 and 7. At 70 high, widths 26 and 27
    // give picture widths 8 and 9. So a picture is drawn only from 9 × 7 up.
    const Case cases[] = { { 166, 54, false }, { 166, 55, true }, { 26, 70, false }, { 27, 70, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        ParameterSlider control (tree, "osc1.level", "Level", "hint", ControlVisualType::level, {});
        control.setSize (c.width, c.height);
        const auto image = paintOverBackdrop (control);
        // An alpha of 0.22 is the dark-theme empty-bar tint, matching the dark ThemeScope above.
        const auto emptyBar = cardColour().overlaidWith (getThirdAccentColour().withAlpha (0.22f));
        int barPixels = 0;

        // Only the area above the bottom 20 px is scanned, so any bar colour found must come from
        // the picture.
        for (int y = 0; y < c.height - 20; ++y)
            for (int x = 0; x < c.width; ++x)
                if (colourDistance (image.getPixelAt (x, y), emptyBar) <= 4)
                    ++barPixels;

        // On failure the count of matching pixels is printed.
        EXPECT_EQ (barPixels > 0, c.drawn) << barPixels;
    }
}
