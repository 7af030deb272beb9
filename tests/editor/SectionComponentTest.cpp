/*
 * Tests the section grid layout, section painting and the editor's control sections. makeSection
 * fills a section with plain components and sizes it, boundsOf reads the laid-out rectangles back,
 * and grid builds the expected row-major cells for comparison. The ControlSectionsTest fixture
 * owns a processor and its editor and finds sections and the hint panel by child index.
 * expectedControls is a table, in control order, that drives checks of each control's kind, hover
 * hint and bound parameter. moveControl snapshots normalised parameter values before and after a
 * user-style change. The global lightThemeActive is switched by some tests and reset to false
 * afterwards.
 */
#include "editor/CaldrinAudioProcessorEditor.h"
#include "editor/EditorPalette.h"
#include "editor/ParameterCombo.h"
#include "editor/ParameterSlider.h"
#include "editor/ParameterToggle.h"
#include "editor/SectionComponent.h"
#include "engine/CaldrinAudioProcessor.h"
#include "engine/ParameterLayout.h"
#include "support/ComponentImage.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <memory>
#include <vector>

namespace
{
using Rect = juce::Rectangle<int>;

// A section of n plain controls at a size.
std::unique_ptr<SectionComponent> makeSection (int numControls, int width, int height,
                                               const juce::String& title = "Section")
{
    // The controls are bare components, so these tests check only layout, not parameter binding.
    auto section = std::make_unique<SectionComponent> (title);

    for (int i = 0; i < numControls; ++i)
        section->addControl (std::make_unique<juce::Component>());

    // Sizing lays out the grid, so controls added before this call already have their final bounds
    // when it returns.
    section->setSize (width, height);
    return section;
}

std::vector<Rect> boundsOf (const SectionComponent& section)
{
    std::vector<Rect> result;

    // Bounds come back in getControls order, which is the order addControl received them.
    for (const auto& control : section.getControls())
        result.push_back (control->getBounds());

    return result;
}

// Row-major cells of a grid starting at (10, 44).
std::vector<Rect> grid (int numControls, int columns, const std::vector<int>& xs, const std::vector<int>& ys, int w, int h)
{
    std::vector<Rect> cells;

    // Index i goes to column i % columns and row i / columns; with 5 controls and 2 columns,
    // control 4 lands in column 0, row 2, at (xs[0], ys[2]).
    for (int i = 0; i < numControls; ++i)
        cells.emplace_back (xs[(size_t) (i % columns)], ys[(size_t) (i / columns)], w, h);

    return cells;
}

TEST (SectionGrid, ColumnsFollowTheControlCountAndTheFullWidth)
{
    // Each case pairs a control count and a section size with the exact cells expected; every cell
    // shares one width and height.
    struct Case { int controls, width, height; std::vector<Rect> cells; };
    // At 358 wide, two 166-wide columns at x 10 and 182 leave a 10 margin on each side and a 6 gap
    // (10 + 166 + 6 + 166 + 10 = 358).
    const Case cases[] = {
        // The editor's default size with hints on gives every section 358 x 176.
        { 6, 358, 176, grid (6, 2, { 10, 182 }, { 44, 86, 128 }, 166, 36) },
        { 3, 358, 176, grid (3, 2, { 10, 182 }, { 44, 108 }, 166, 58) },
        { 2, 358, 176, grid (2, 2, { 10, 182 }, { 44 }, 166, 122) },
        { 1, 358, 176, grid (1, 1, { 10 }, { 44 }, 338, 122) },
        { 6, 400, 176, grid (6, 3, { 10, 138, 266 }, { 44, 108 }, 122, 58) },
        { 4, 250, 176, grid (4, 1, { 10 }, { 44, 76, 108, 140 }, 230, 26) },
        // The width tests use the whole width: 380 and 260 still count as narrow.
        { 5, 380, 176, grid (5, 2, { 10, 193 }, { 44, 86, 128 }, 177, 36) },
        { 5, 381, 176, grid (5, 3, { 10, 132, 254 }, { 44, 108 }, 116, 58) },
        { 4, 260, 176, grid (4, 1, { 10 }, { 44, 76, 108, 140 }, 240, 26) },
        { 3, 261, 176, grid (3, 2, { 10, 133 }, { 44, 108 }, 117, 58) },
        // Too small for its margins and title band: every control collapses to nothing.
        { 3, 15, 15, grid (3, 1, { 10 }, { 10, 12, 14 }, 0, 0) },
    };

    // Each case builds a fresh section, and the streamed text names the failing case.
    for (const auto& c : cases)
        EXPECT_EQ (boundsOf (*makeSection (c.controls, c.width, c.height)), c.cells)
            << c.controls << " controls in " << c.width << " x " << c.height;

    // With no controls there are no columns, whatever the width.
    EXPECT_EQ (SectionComponent::getColumnCount (0, 500), 0);
}

TEST (SectionGrid, AddedControlsAreVisibleChildrenOnTopInOrder)
{
    SectionComponent section ("Filter");
    EXPECT_EQ (section.getTitle(), "Filter");
    // The section must not claim opacity.
    EXPECT_FALSE (section.isOpaque());

    // Raw pointers are kept before ownership moves into the section, so identity can still be
    // compared afterwards.
    std::vector<juce::Component*> added;

    for (int i = 0; i < 3; ++i)
    {
        auto control = std::make_unique<juce::Component>();
        added.push_back (control.get());
        section.addControl (std::move (control));
    }

    // ASSERT stops the test here so the loop below never indexes missing children.
    ASSERT_EQ (section.getNumChildComponents(), 3);

    for (int i = 0; i < 3; ++i)
    {
        // Child order, control order and add order must all agree, and addControl must make each
        // control visible.
        EXPECT_EQ (section.getChildComponent (i), added[(size_t) i]);
        EXPECT_EQ (section.getControls()[(size_t) i].get(), added[(size_t) i]);
        EXPECT_TRUE (added[(size_t) i]->isVisible());
    }

    // A size lays the grid out.
    section.setSize (358, 176);
    // The third of three controls starts the second row in the first column, matching the
    // 3-control case in the grid table.
    EXPECT_EQ (added[2]->getBounds(), Rect (10, 108, 166, 58));
}

TEST (SectionPaint, TitleIsDrawnInItsBandAndAnEmptySectionStillPaints)
{
    for (const bool light : { false, true })
    {
        // The theme global is set before the sections are built and painted, so both themes are
        // checked.
        lightThemeActive = light;
        const auto titled = makeSection (0, 358, 176, "Filter Envelope");
        const auto untitled = makeSection (0, 358, 176, {});
        const auto a = paintToImage (*titled), b = paintToImage (*untitled);
        // Only pixels inside this box may differ between the titled and untitled sections, so the
        // title must draw nowhere else.
        const Rect titleBox (15, 6, 328, 22);
        int differing = 0;

        for (int y = 0; y < 176; ++y)
        {
            for (int x = 0; x < 358; ++x)
            {
                if (a.getPixelAt (x, y) == b.getPixelAt (x, y))
                    continue;

                ++differing;
                EXPECT_TRUE (titleBox.contains (x, y)) << "title ink at " << x << ", " << y;
            }
        }

        // The count proves the title was actually drawn; with no ink, the containment checks above
        // would pass vacuously.
        EXPECT_GT (differing, 100) << (light ? "light" : "dark");

        // The glass card and the band are painted even without controls or title.
        EXPECT_GT (b.getPixelAt (179, 17).getAlpha(), 200);
        EXPECT_GT (b.getPixelAt (179, 120).getAlpha(), 200);
        EXPECT_NE (b.getPixelAt (179, 17), b.getPixelAt (179, 120));
    }

    // Resetting the theme keeps later tests on the dark default.
    lightThemeActive = false;
}

//==============================================================================
enum class Kind { slider, choice, toggle };

// One row per expected control: the index of its section, the title and hint text shown on hover,
// its parameter ID, its widget kind and its picture type.
struct ExpectedControl
{
    int section;
    const char* label;
    juce::String id;
    Kind kind;
    ControlVisualType type;
    juce::String hint;
};

// Both oscillators share this waveform hint.
const juce::String oscillatorShape = "The oscillator shape. Sine is smooth, saw is bright, square is hollow, and "
                                     "triangle sits between sine and square.";

std::vector<ExpectedControl> expectedControls()
{
    using T = ControlVisualType;
    std::vector<ExpectedControl> table;

    // The two oscillators get the same six rows, differing only in section index (0 or 1) and ID
    // prefix; the lambda captures the prefix by value.
    for (int osc = 1; osc <= 2; ++osc)
    {
        const int s = osc - 1;
        const juce::String p = "osc" + juce::String (osc) + ".";
        const auto id = [p] (const char* suffix) { return p + suffix; };
        table.push_back ({ s, "Waveform", id ("wave"), Kind::choice, T::waveform, oscillatorShape });
        table.push_back ({ s, "On", id ("on"), Kind::toggle, T::none, "Turns this oscillator layer on or off." });
        table.push_back ({ s, "Octave", id ("octave"), Kind::slider, T::pitch, "Moves the oscillator in wide octave steps." });
        table.push_back ({ s, "Semitone", id ("semitone"), Kind::slider, T::pitch,
                           "Moves the oscillator by musical semitones for intervals." });
        table.push_back ({ s, "Fine", id ("fine"), Kind::slider, T::pitch,
                           "Tiny cent tuning creates chorus-like beating when two oscillators play together." });
        table.push_back ({ s, "Level", id ("level"), Kind::slider, T::level,
                           "How much of this oscillator enters the mixer before the filter." });
    }

    // The mixer controls drive osc1.level and osc2.level, the same parameters as each oscillator's
    // Level control, but with their own labels and hints.
    table.push_back ({ 2, "Osc 1", "osc1.level", Kind::slider, T::level, "Sets oscillator 1 level before the filter." });
    table.push_back ({ 2, "Osc 2", "osc2.level", Kind::slider, T::level, "Sets oscillator 2 level before the filter." });
    table.push_back ({ 2, "Noise", "noise.level", Kind::slider, T::level,
                       "Adds white noise for texture, air, risers, percussion, and filter experiments." });

    table.push_back ({ 3, "Type", "filter.type", Kind::choice, T::filter,
                       "Low-pass removes highs, high-pass removes lows, and 24 dB low-pass is the deeper classic synth slope." });
    table.push_back ({ 3, "Cutoff", "filter.cutoff", Kind::slider, T::filter,
                       "The brightness door. Lower cutoff sounds darker; higher cutoff reveals more harmonics." });
    table.push_back ({ 3, "Resonance", "filter.resonance", Kind::slider, T::filter,
                       "Boosts the area around the cutoff point, making sweeps more vocal or sharp." });
    table.push_back ({ 3, "Env Amt", "filter.envAmount", Kind::slider, T::envelope,
                       "How strongly the filter envelope moves the cutoff after each note starts." });

    table.push_back ({ 4, "Attack", "amp.attack", Kind::slider, T::envelope, "How quickly the sound volume rises after a note begins." });
    table.push_back ({ 4, "Decay", "amp.decay", Kind::slider, T::envelope, "How quickly the sound volume falls after the attack peak." });
    table.push_back ({ 4, "Sustain", "amp.sustain", Kind::slider, T::envelope, "The held level while your finger stays on the note." });
    table.push_back ({ 4, "Release", "amp.release", Kind::slider, T::envelope, "How long the sound volume fades after the note ends." });

    table.push_back ({ 5, "Attack", "fenv.attack", Kind::slider, T::envelope,
                       "How quickly the filter brightness rises after a note begins." });
    table.push_back ({ 5, "Decay", "fenv.decay", Kind::slider, T::envelope,
                       "How quickly the filter brightness falls after the attack peak." });
    // The sustain hint is word for word the same as the amp envelope's.
    table.push_back ({ 5, "Sustain", "fenv.sustain", Kind::slider, T::envelope, "The held level while your finger stays on the note." });
    table.push_back ({ 5, "Release", "fenv.release", Kind::slider, T::envelope,
                       "How long the filter brightness fades after the note ends." });

    table.push_back ({ 6, "Wave", "lfo.wave", Kind::choice, T::modulation,
                       "The repeating modulation shape. Sine is smooth, triangle rises and falls evenly, square jumps." });
    table.push_back ({ 6, "Rate", "lfo.rate", Kind::slider, T::modulation, "How fast the LFO moves when Sync is off." });
    table.push_back ({ 6, "Sync", "lfo.sync", Kind::toggle, T::none, "Locks the LFO to the host tempo so movement follows the song." });
    table.push_back ({ 6, "Division", "lfo.division", Kind::choice, T::modulation, "The musical note value used when Sync is enabled." });
    table.push_back ({ 6, "Amount", "lfo.amount", Kind::slider, T::modulation,
                       "How strongly the LFO changes its destination. The mod wheel adds extra movement while you play." });
    table.push_back ({ 6, "Destination", "lfo.destination", Kind::choice, T::routing,
                       "Choose whether the LFO moves pitch, filter cutoff, or volume." });

    table.push_back ({ 7, "Voice", "voice.mode", Kind::choice, T::routing,
                       "Poly plays chords. Mono plays one note at a time for basses and leads." });
    table.push_back ({ 7, "Master", "master.volume", Kind::slider, T::level,
                       "Final output level after the synth voice and soft safety saturation." });
    // 12 oscillator rows plus 3, 4, 4, 4, 6 and 2 make the 35 rows the test asserts.
    return table;
}

juce::MouseEvent mouseAt (juce::Component& component)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> position (5.0f, 5.0f);
    // The event sits at (5, 5) on the component itself, with one click and no drag; pressure,
    // orientation, rotation and tilt take JUCE defaults.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {},
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false);
}

std::map<juce::String, float> normalisedValues (juce::AudioProcessor& processor)
{
    std::map<juce::String, float> values;

    // Only parameters with an ID are recorded, keyed by that ID, so snapshots compare per
    // parameter.
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            values[withId->getParameterID()] = withId->getValue();

    return values;
}

// Moves the control as a user would and returns what changed in the processor.
std::vector<juce::String> moveControl (juce::Component& control, juce::AudioProcessor& processor)
{
    const auto before = normalisedValues (processor);

    if (auto* slider = dynamic_cast<ParameterSlider*> (&control))
    {
        auto& s = slider->getSlider();
        // A slider in the lower half of its travel jumps to 0.9 of it, otherwise to 0.1; from 0.3
        // it goes to 0.9, so the value always moves.
        const double proportion = s.valueToProportionOfLength (s.getValue());
        // Synchronous notification lets the control update its parameter before the second
        // snapshot is taken.
        s.setValue (s.proportionOfLengthToValue (proportion < 0.5 ? 0.9 : 0.1), juce::sendNotificationSync);
    }
    else if (auto* combo = dynamic_cast<ParameterCombo*> (&control))
    {
        auto& box = combo->getComboBox();
        // The combo steps to the next item, wrapping from the last item to the first.
        box.setSelectedItemIndex ((box.getSelectedItemIndex() + 1) % box.getNumItems(), juce::sendNotificationSync);
    }
    else if (auto* toggle = dynamic_cast<ParameterToggle*> (&control))
    {
        auto& button = toggle->getButton();
        button.setToggleState (! button.getToggleState(), juce::sendNotificationSync);
    }

    std::vector<juce::String> changed;

    // IDs whose normalised value differs are collected in map order, so a single-ID result means
    // exactly one parameter moved.
    for (const auto& [id, value] : normalisedValues (processor))
        if (value != before.at (id))
            changed.push_back (id);

    return changed;
}

class ControlSectionsTest : public testing::Test
{
protected:
    // The destructor resets the theme global even when a test fails partway through.
    ~ControlSectionsTest() override { lightThemeActive = false; }

    CaldrinAudioProcessor processor;
    // The processor is declared first, so it is built before the editor that takes it and
    // destroyed after it.
    CaldrinAudioProcessorEditor editor { processor };

    SectionComponent& section (int index)
    {
        // Sections are editor children from index 11 on: section 0 is child 11. A reference
        // dynamic_cast throws std::bad_cast if the child is of another type.
        return dynamic_cast<SectionComponent&> (*editor.getChildComponent (11 + index));
    }

    // The hint panel is child 3.
    HintPanel& hintPanel() { return dynamic_cast<HintPanel&> (*editor.getChildComponent (3)); }
};

TEST_F (ControlSectionsTest, EveryControlHasItsKindLabelHintPictureAndParameter)
{
    const auto table = expectedControls();
    // The size check guards the table before it is used to walk the sections.
    ASSERT_EQ (table.size(), 35u);

    std::vector<int> countPerSection (8, 0);

    for (const auto& row : table)
    {
        auto& s = section (row.section);
        // Per-section counters match table rows to controls in the order each section holds them.
        const int index = countPerSection[(size_t) row.section]++;
        // ASSERT stops before indexing past a section's last control.
        ASSERT_LT (index, (int) s.getControls().size()) << s.getTitle() << " " << row.label;
        auto& control = *s.getControls()[(size_t) index];
        SCOPED_TRACE (s.getTitle() + " / " + row.label);

        const bool isSlider = dynamic_cast<ParameterSlider*> (&control) != nullptr;
        const bool isChoice = dynamic_cast<ParameterCombo*> (&control) != nullptr;
        const bool isToggle = dynamic_cast<ParameterToggle*> (&control) != nullptr;
        // Exactly one of the three kind flags must match the row.
        EXPECT_EQ (isSlider, row.kind == Kind::slider);
        EXPECT_EQ (isChoice, row.kind == Kind::choice);
        EXPECT_EQ (isToggle, row.kind == Kind::toggle);

        if (auto* slider = dynamic_cast<ParameterSlider*> (&control))
        {
            // Only the master volume slider may be rotary.
            EXPECT_EQ (slider->isRotary(), row.id == "master.volume");
        }

        // What a hover tells the hint panel.
        hintPanel().setHint ({}, {}, ControlVisualType::none, 0.0f);
        control.mouseEnter (mouseAt (control));
        EXPECT_EQ (hintPanel().getTitle(), row.label);
        EXPECT_EQ (hintPanel().getText(), row.hint);
        EXPECT_EQ (hintPanel().getType(), row.type);
        // Toggles send the panel a fixed 0.5; other controls send their parameter's current
        // normalised value.
        EXPECT_FLOAT_EQ (hintPanel().getValue(),
                         row.kind == Kind::toggle ? 0.5f : processor.parameters.getParameter (row.id)->getValue());

        // Moving the control moves its parameter and nothing else.
        EXPECT_EQ (moveControl (control, processor), std::vector<juce::String> { row.id });
    }

    // Expected control counts for sections 0 to 7, matching the table's rows per section.
    const int expectedCounts[] = { 6, 6, 3, 4, 4, 4, 6, 2 };

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ ((int) section (i).getControls().size(), expectedCounts[i]) << section (i).getTitle();
}

TEST_F (ControlSectionsTest, AnyOscillatorNumberButOneBuildsTheSecondOscillator)
{
    // 3 and 0 both bind to oscillator 2's parameters, while the title keeps the number passed in.
    for (const int number : { 3, 0 })
    {
        const auto built = editor.buildOscillatorSection (number);
        EXPECT_EQ (built->getTitle(), "Oscillator " + juce::String (number));
        ASSERT_EQ (built->getControls().size(), 6u);
        // Controls 0 and 5 are the waveform and level, as in the table's oscillator order.
        EXPECT_EQ (moveControl (*built->getControls()[0], processor), std::vector<juce::String> { "osc2.wave" });
        EXPECT_EQ (moveControl (*built->getControls()[5], processor), std::vector<juce::String> { "osc2.level" });
    }

    // The true flag gives filter-envelope bindings: control 3 moves fenv.release.
    const auto envelope = editor.buildEnvelopeSection ("Another Envelope", true);
    EXPECT_EQ (envelope->getTitle(), "Another Envelope");
    EXPECT_EQ (moveControl (*envelope->getControls()[3], processor), std::vector<juce::String> { "fenv.release" });
}

TEST_F (ControlSectionsTest, OscillatorAndLfoSectionsSpreadToThreeColumnsWhenWide)
{
    // Distinct x positions of the controls equal the number of columns in use.
    const auto columnsOf = [] (SectionComponent& s)
    {
        std::set<int> xs;

        for (const auto& control : s.getControls())
            xs.insert (control->getX());

        return (int) xs.size();
    };

    // ui.size is a percentage: at 100 the six-control oscillator and LFO sections use 2 columns,
    // at 110 and 125 they use 3, while the filter and voice sections stay at 2.
    for (const auto& [percent, columns] : { std::pair { 100.0f, 2 }, std::pair { 110.0f, 3 }, std::pair { 125.0f, 3 } })
    {
        setPlainParameterValue (processor.parameters, "ui.size", percent);
        // Calling timerCallback directly lets the editor apply the new size before the checks run.
        editor.timerCallback();
        SCOPED_TRACE (percent);
        EXPECT_EQ (columnsOf (section (0)), columns);
        EXPECT_EQ (columnsOf (section (6)), columns);
        EXPECT_EQ (columnsOf (section (3)), 2);
        EXPECT_EQ (columnsOf (section (7)), 2);
    }
}
} // namespace
