/*
 * Drives the whole plug-in editor window on a live processor and reaches its children by a fixed
 * z-order index through a checked dynamic_cast. The tests check titles and tooltips, exact layout
 * rectangles, scaling by UI size, theme switching, button actions, hint-panel updates and the
 * trail the editor leaves in the debug log. The editor's timerCallback is called directly instead
 * of waiting for its 125 ms timer, so each parameter change made through the processor is applied
 * at a chosen moment. LogWatch notes the log file's size when it is built, so only lines written
 * after that are compared.
 */
#include "editor/CaldrinAudioProcessorEditor.h"
#include "editor/EditorPalette.h"
#include "editor/MakerSite.h"
#include "editor/ParameterSlider.h"
#include "engine/CaldrinAudioProcessor.h"
#include "engine/DebugLog.h"
#include "engine/ParameterLayout.h"
#include "support/ComponentImage.h"

#include "SoniveraResources.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "support/PageCapture.h"

namespace
{
using Editor = CaldrinAudioProcessorEditor;
using Rect = juce::Rectangle<int>;

// The editor's children by z-order, bottom to top.
enum Child
{
    // The values must match the order in which the editor adds its children. A mismatch makes
    // child<T> throw, or hand back the wrong component of the same type.
    makerLogoChild,
    brandTitleChild,
    presetBrowserChild,
    hintPanelChild,
    initButtonChild,
    panicButtonChild,
    themeButtonChild,
    settingsButtonChild,
    hintButtonChild,
    syncButtonChild,
    siteLinkChild,
    firstSectionChild,
    // The eight sections take indices firstSectionChild to firstSectionChild + 7, so the display
    // comes next at + 8 and numChildren is the total child count.
    displayChild = firstSectionChild + 8,
    numChildren
};

// Returns the child at index as Type. It throws instead of returning null, so a changed child
// order fails only the one test, with a message naming the index. An index that getChildComponent
// cannot resolve gives null and takes the same throw.
template <typename Type>
Type& child (juce::Component& editor, int index)
{
    if (auto* c = dynamic_cast<Type*> (editor.getChildComponent (index)))
        return *c;

    throw std::runtime_error ("child " + std::to_string (index) + " is missing or of another type");
}

// Maps section numbers 0..7 onto their z-order indices.
SectionComponent& section (juce::Component& editor, int index) { return child<SectionComponent> (editor, firstSectionChild + index); }
HintPanel& hintPanelOf (juce::Component& editor) { return child<HintPanel> (editor, hintPanelChild); }
juce::TextButton& textButton (juce::Component& editor, int index) { return child<juce::TextButton> (editor, index); }

// The messages the debug log gained since construction ("timestamp | message" lines).
class LogWatch
{
public:
    // Reads the log from the remembered offset to the end. For each line it keeps only the text
    // after the first " | ", so timestamps never take part in a comparison. Lines with no
    // separator, or with one at position 0, are dropped, and a file that cannot be opened gives an
    // empty list.
    std::vector<std::string> messages() const
    {
        juce::FileInputStream in (getLogFile());
        std::vector<std::string> result;

        if (! in.openedOk())
            return result;

        in.setPosition (offset);
        juce::StringArray lines;
        lines.addLines (in.readEntireStreamAsString());

        for (const auto& line : lines)
            if (const int bar = line.indexOf (" | "); bar > 0)
                result.push_back (line.substring (bar + 3).toStdString());

        return result;
    }

private:
    // Set when the watcher is built, so messages logged before it, such as an earlier editor's
    // construction, are left out.
    juce::int64 offset = getLogFile().getSize();
};

using Messages = std::vector<std::string>;

// Builds a single-click mouse event at (5, 5) with the component as both event and originator.
// This lets mouseEnter be called directly without a real pointer.
juce::MouseEvent mouseAt (juce::Component& component)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> position (5.0f, 5.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {},
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false);
}

// Compares the sizes, then every third pixel in both directions. That coarse match is enough to
// tell the two logo images apart, at about a ninth of the work.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;

    for (int y = 0; y < a.getHeight(); y += 3)
        for (int x = 0; x < a.getWidth(); x += 3)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// Decodes the embedded logo for the requested theme, to compare with the image the editor shows.
juce::Image decodeLogo (bool light)
{
    return light ? juce::ImageFileFormat::loadFrom (SoniveraResources::makerLogoLight_png,
                                                    (size_t) SoniveraResources::makerLogoLight_pngSize)
                 : juce::ImageFileFormat::loadFrom (SoniveraResources::makerLogoDark_png,
                                                    (size_t) SoniveraResources::makerLogoDark_pngSize);
}

// Only the colour channels are compared, each within the tolerance; alpha is ignored.
void expectColourNear (juce::Colour actual, int r, int g, int b, int tolerance, const char* where)
{
    EXPECT_NEAR (actual.getRed(), r, tolerance) << where;
    EXPECT_NEAR (actual.getGreen(), g, tolerance) << where;
    EXPECT_NEAR (actual.getBlue(), b, tolerance) << where;
}

class EditorWindowTest : public testing::Test
{
protected:
    // The windows opened here are not first openings: no first-run prompt is posted.
    EditorWindowTest()
    {
        processor.parameters.state.setProperty ("soniveraTourSeen", true, nullptr);
        processor.parameters.state.setProperty ("soniveraDonateAsked", true, nullptr);
    }

    // Clears the global theme flag, so a test that switched to light does not pass it on to the
    // next test.
    ~EditorWindowTest() override { lightThemeActive = false; }

    // Both helpers work in plain, unnormalised units, for example 125 for ui.size or 321 for
    // filter.cutoff.
    void set (const juce::String& id, float plainValue) { setPlainParameterValue (processor.parameters, id, plainValue); }
    float get (const juce::String& id) const { return getPlainParameterValue (processor.parameters, id); }

    // Each call builds a new editor on the same processor. The caller owns it, and some tests
    // check what happens when it is destroyed.
    std::unique_ptr<Editor> open() { return std::make_unique<Editor> (processor); }

    CaldrinAudioProcessor processor;
};

//==============================================================================
TEST_F (EditorWindowTest, CreateEditorOpensTheDesignedWindowWithItsChildrenInZOrder)
{
    // createEditor is the host's route to the window, and its result must be the concrete editor
    // type.
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    auto* editor = dynamic_cast<Editor*> (created.get());
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (editor->getWidth(), 1500);
    EXPECT_EQ (editor->getHeight(), 960);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_TRUE (editor->isTimerRunning());
    // This 125 ms timer is the heartbeat that the later tests drive by calling timerCallback
    // themselves.
    EXPECT_EQ (editor->getTimerInterval(), 125);
    ASSERT_EQ (editor->getNumChildComponents(), (int) numChildren);

    EXPECT_NO_THROW (child<CrispImageComponent> (*editor, makerLogoChild));
    EXPECT_NO_THROW (child<BrandTitleComponent> (*editor, brandTitleChild));
    EXPECT_NO_THROW (child<PresetBrowser> (*editor, presetBrowserChild));
    EXPECT_NO_THROW (child<WaveformDisplay> (*editor, displayChild));

    const char* const buttonTexts[] = { "Init", "Panic", "Light", "Settings" };
    const char* const buttonTips[] = { "Reset to the clear Init Patch.", "Stops any notes that may be hanging.",
                                       "Switch to the light studio UI.",
                                       "Open Sonivera settings, preset actions, theme, and UI size." };

    // Init, Panic, theme and Settings sit at consecutive indices from initButtonChild, in the same
    // order as the two arrays.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (textButton (*editor, initButtonChild + i).getButtonText(), buttonTexts[i]);
        EXPECT_EQ (textButton (*editor, initButtonChild + i).getTooltip(), buttonTips[i]);
    }

    auto& hint = child<juce::ToggleButton> (*editor, hintButtonChild);
    auto& sync = child<juce::ToggleButton> (*editor, syncButtonChild);
    EXPECT_EQ (hint.getButtonText(), "Hint");
    EXPECT_EQ (hint.getTooltip(), "Turn educational hints on or off.");
    EXPECT_EQ (sync.getButtonText(), "Sync");
    EXPECT_EQ (sync.getTooltip(), "Lock the LFO rate to the host tempo using the selected division.");
    EXPECT_EQ (child<CrispImageComponent> (*editor, makerLogoChild).getTooltip(), "Orvel Audio Labs");

    auto& link = child<juce::HyperlinkButton> (*editor, siteLinkChild);
    EXPECT_EQ (link.getButtonText(), "Orvel Audio Labs  |  orvel-audio-labs.example");
    EXPECT_TRUE (link.getTooltip().contains (MakerSite::domain));

    {
        // A click opens the maker's site through the editor's one page launcher.
        PageCapture capture;
        // The capture is scoped to this block, so only the addresses from this one click are
        // compared.
        link.onClick();
        EXPECT_EQ (capture.addresses(), std::vector<juce::String> { "https://orvel-audio-labs.example" });
    }

    EXPECT_EQ (link.getJustificationType().getFlags(), juce::Justification::centredRight);

    const auto& panel = hintPanelOf (*editor);
    EXPECT_EQ (panel.getTitle(), "Start with a preset");
    EXPECT_EQ (panel.getText(),
               "Hover a control with Hint enabled and Sonivera explains what that part of the sound is doing.");

    const char* const titles[] = { "Oscillator 1", "Oscillator 2", "Mixer / Noise", "Filter",
                                   "Amp Envelope", "Filter Envelope", "LFO", "Voice / Master" };

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (section (*editor, i).getTitle(), titles[i]);

    // Every child, the hint panel included, is visible at the default settings, which means hints
    // start switched on.
    for (int i = 0; i < editor->getNumChildComponents(); ++i)
        EXPECT_TRUE (editor->getChildComponent (i)->isVisible()) << "child " << i;
}

TEST_F (EditorWindowTest, LayoutAtTheDesignSizeWithAndWithoutHints)
{
    struct Expected
    {
        int child;
        Rect withHints, withoutHints;
    };

    // Everything but the hint panel and the sections keeps its place when hints are off.
    const Expected table[] = {
        { brandTitleChild, { 22, 26, 632, 108 }, { 22, 26, 632, 108 } },
        { hintButtonChild, { 984, 62, 76, 36 }, { 984, 62, 76, 36 } },
        { syncButtonChild, { 1068, 62, 76, 36 }, { 1068, 62, 76, 36 } },
        { initButtonChild, { 1152, 62, 64, 36 }, { 1152, 62, 64, 36 } },
        { panicButtonChild, { 1224, 62, 70, 36 }, { 1224, 62, 70, 36 } },
        { themeButtonChild, { 1302, 62, 78, 36 }, { 1302, 62, 78, 36 } },
        { settingsButtonChild, { 1388, 62, 90, 36 }, { 1388, 62, 90, 36 } },
        { presetBrowserChild, { 668, 52, 302, 56 }, { 668, 52, 302, 56 } },
        { displayChild, { 18, 154, 1464, 300 }, { 18, 154, 1464, 300 } },
        { hintPanelChild, { 18, 464, 1464, 76 }, { 0, 0, 0, 0 } },
        { makerLogoChild, { 18, 918, 132, 24 }, { 18, 918, 132, 24 } },
        { siteLinkChild, { 1212, 918, 270, 24 }, { 1212, 918, 270, 24 } },
    };
    // Four columns, each 358 wide with 10 px gaps: 18, 18 + 368 = 386, 754 and 1122. The last
    // column ends at 1122 + 358 = 1480, leaving a 20 px right margin.
    const int sectionX[] = { 18, 386, 754, 1122 };

    for (const bool hints : { true, false })
    {
        // Set before opening, so the constructor's first layout already reflects the hint setting.
        set ("ui.hints", hints ? 1.0f : 0.0f);
        auto editor = open();
        SCOPED_TRACE (hints ? "hints on" : "hints off");

        for (const auto& row : table)
        {
            const auto expected = hints ? row.withHints : row.withoutHints;
            EXPECT_EQ (editor->getChildComponent (row.child)->getBounds(), expected) << "child " << row.child;
        }

        EXPECT_EQ (hintPanelOf (*editor).isVisible(), hints);

        for (int i = 0; i < 8; ++i)
        {
            // With hints on, the hint panel ends at 464 + 76 = 540, so the rows start at 550 and
            // at 550 + 176 + 10 = 736. With hints off, the rows take over the panel's band: they
            // start at 464 and at 464 + 219 + 10 = 693, each 219 tall. In both cases the bottom
            // row ends at 960 - 48 = 912.
            const Rect expected = hints ? Rect (sectionX[i % 4], i < 4 ? 550 : 736, 358, 176)
                                        : Rect (sectionX[i % 4], i < 4 ? 464 : 693, 358, 219);
            EXPECT_EQ (section (*editor, i).getBounds(), expected) << "section " << i;
        }
    }
}

TEST_F (EditorWindowTest, HeartbeatAppliesEveryUiSizeStepAndOnlyTheSectionsAbsorbIt)
{
    struct Case { float percent; int width, height; };
    // Each step scales the 1500 x 960 design size by the percentage: 85 % gives 1275 x 816 and 125
    // % gives 1875 x 1200.
    const Case cases[] = { { 85, 1275, 816 },  { 90, 1350, 864 },   { 95, 1425, 912 },
                           { 100, 1500, 960 }, { 105, 1575, 1008 }, { 110, 1650, 1056 },
                           { 115, 1725, 1104 }, { 120, 1800, 1152 }, { 125, 1875, 1200 } };

    auto editor = open();

    for (const auto& c : cases)
    {
        set ("ui.size", c.percent);
        // A new ui.size value takes effect only when the heartbeat runs.
        editor->timerCallback();
        EXPECT_EQ (editor->getWidth(), c.width) << c.percent;
        EXPECT_EQ (editor->getHeight(), c.height) << c.percent;

        // Header, display, hint panel and footer keep their sizes.
        EXPECT_EQ (textButton (*editor, settingsButtonChild).getBounds(), Rect (c.width - 112, 62, 90, 36));
        EXPECT_EQ (child<juce::Component> (*editor, brandTitleChild).getWidth(), 632);
        // The preset browser takes up the width change: 1500 - 1198 = 302 at 100 %, 77 at 85 % and
        // 677 at 125 %.
        EXPECT_EQ (child<juce::Component> (*editor, presetBrowserChild).getWidth(), c.width - 1198);
        EXPECT_EQ (child<juce::Component> (*editor, displayChild).getBounds(), Rect (18, 154, c.width - 36, 300));
        EXPECT_EQ (hintPanelOf (*editor).getBounds(), Rect (18, 464, c.width - 36, 76));
        // The site link keeps an 18 px margin on the right and at the bottom: x = width - 18 - 270
        // and y = height - 18 - 24.
        EXPECT_EQ (child<juce::Component> (*editor, siteLinkChild).getBounds(), Rect (c.width - 288, c.height - 42, 270, 24));
    }

    // The sizes of the two named ends of the menu.
    set ("ui.size", 85.0f);
    editor->timerCallback();
    EXPECT_EQ (child<juce::Component> (*editor, presetBrowserChild).getWidth(), 77);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (section (*editor, i).getBounds().withZeroOrigin(), Rect (302, 104)) << "section " << i;

    set ("ui.size", 125.0f);
    editor->timerCallback();
    EXPECT_EQ (child<juce::Component> (*editor, presetBrowserChild).getWidth(), 677);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (section (*editor, i).getBounds().withZeroOrigin(), Rect (452, 296)) << "section " << i;
}

TEST_F (EditorWindowTest, AnOddRemainingHeightMakesTheTopRowOnePixelShorter)
{
    auto editor = open();

    for (const int height : { 960, 961 })
    {
        editor->setSize (1500, height);
        const auto top = section (*editor, 0).getBounds();
        const auto bottom = section (*editor, 4).getBounds();
        // At height 961 the two rows share 961 - 48 - 550 - 10 = 353 px. The top row gets 176 and
        // the bottom row 177, so the odd pixel goes to the bottom row.
        EXPECT_EQ (bottom.getHeight() - top.getHeight(), height - 960) << height;
        EXPECT_EQ (bottom.getY(), top.getBottom() + 10) << height;
        EXPECT_EQ (bottom.getBottom(), height - 48) << height;
    }

    // The row's remainder stays empty at its right end.
    EXPECT_EQ (section (*editor, 3).getRight(), 1480);
}

TEST_F (EditorWindowTest, LogsItsLifeInOrderAndStopsCountingHeartbeatsAtTwenty)
{
    // Stored before opening: the constructor still lays out at 1500 x 960, and the first tick
    // applies 125 %.
    set ("ui.size", 125.0f);
    const LogWatch log;

    {
        auto editor = open();
        EXPECT_EQ (editor->getWidth(), 1500); // a stored size shows at the first tick

        (void) paintToImage (*editor);
        (void) paintToImage (*editor);

        editor->timerCallback();
        EXPECT_EQ (editor->getWidth(), 1875);
        EXPECT_EQ (editor->getHeight(), 1200);

        // Ticks 2 to 25 run, but the expected log holds heartbeats 1 to 20 only.
        for (int tick = 2; tick <= 25; ++tick)
            editor->timerCallback();

        editor->setSize (1400, 900); // a host resize after the first tick is not logged
    }

    // The constructor's own resize to the design size is logged between its begin and end
    // messages.
    Messages expected { "Editor constructor begin", "Editor resized width=1500 height=960", "Editor constructor end",
                        "Editor first paint" };

    for (int tick = 1; tick <= 20; ++tick)
        expected.push_back ("Editor heartbeat " + std::to_string (tick));

    expected.push_back ("Editor destructor");
    EXPECT_EQ (log.messages(), expected);
}

TEST_F (EditorWindowTest, ThemeButtonNamesTheOtherThemeAndSwitchesEverything)
{
    auto editor = open();
    auto& button = textButton (*editor, themeButtonChild);
    auto& link = child<juce::HyperlinkButton> (*editor, siteLinkChild);
    auto& logo = child<CrispImageComponent> (*editor, makerLogoChild);
    const auto darkLogo = decodeLogo (false), lightLogo = decodeLogo (true);

    // The Master knob's value box: a label that JUCE colours when it sets the slider up, and makes
    // anew at every look-and-feel change, so it is looked up each time.
    auto& master = dynamic_cast<ParameterSlider&> (*section (*editor, 7).getControls()[1]).getSlider();

    const auto valueBoxTextColour = [&master]
    {
        for (auto* c : master.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (c))
                return label->findColour (juce::Label::textColourId);

        ADD_FAILURE() << "the Master knob has no value box";
        return juce::Colour();
    };

    // Checks every place the theme shows. The value box must use the look-and-feel's slider text
    // colour, which is bright in the dark theme. The stored ui.theme and the global flag must
    // agree. The button must name the opposite theme. The link colour and the logo must match the
    // theme.
    const auto expectTheme = [&] (bool light)
    {
        SCOPED_TRACE (light ? "light" : "dark");
        EXPECT_EQ (valueBoxTextColour(), editor->getLookAndFeel().findColour (juce::Slider::textBoxTextColourId));
        EXPECT_EQ (valueBoxTextColour().getBrightness() > 0.5f, ! light);
        EXPECT_EQ (get ("ui.theme"), light ? 1.0f : 0.0f);
        EXPECT_EQ (lightThemeActive, light);
        EXPECT_EQ (button.getButtonText(), light ? "Dark" : "Light");
        EXPECT_EQ (button.getToggleState(), light);
        EXPECT_EQ (button.getTooltip(), light ? "Switch to the dark plasma UI." : "Switch to the light studio UI.");
        EXPECT_EQ (link.findColour (juce::HyperlinkButton::textColourId),
                   juce::Colour (light ? 0xff53606eu : 0xd1d5dde3u));
        EXPECT_TRUE (samePixels (logo.image, light ? lightLogo : darkLogo));
    };

    expectTheme (false);
    // The button does not toggle itself on click; its onClick handler sets the toggle state to the
    // theme.
    EXPECT_FALSE (button.getClickingTogglesState());

    button.onClick();
    expectTheme (true);

    button.onClick();
    expectTheme (false);

    // A theme set elsewhere (the host, a restored state) shows at the next heartbeat.
    set ("ui.theme", 1.0f);
    editor->timerCallback();
    expectTheme (true);

    // Noticed first by a paint, the change reaches JUCE's widgets right after that paint.
    set ("ui.theme", 0.0f);
    (void) paintToImage (*editor);
    EXPECT_FALSE (lightThemeActive);
    // Gives the posted widget update time to run before the value-box colour is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (valueBoxTextColour(), editor->getLookAndFeel().findColour (juce::Slider::textBoxTextColourId));
    EXPECT_GT (valueBoxTextColour().getBrightness(), 0.5f);
    // Leaves light stored in the state, for the reopening check below.
    set ("ui.theme", 1.0f);
    editor->timerCallback();

    // A newly opened editor reads the stored theme at once.
    editor.reset();
    // The flag is cleared first, so the reopened editor must set it from the stored ui.theme
    // during construction.
    lightThemeActive = false;
    auto reopened = open();
    EXPECT_EQ (textButton (*reopened, themeButtonChild).getButtonText(), "Dark");
    EXPECT_TRUE (lightThemeActive);
}

TEST_F (EditorWindowTest, WindowBackgroundFollowsTheTheme)
{
    auto editor = open();

    // Pixels in the outer margin show only the background: the gradients plus the vignette.
    auto image = paintToImage (*editor);
    // (5, 5) and (5, 955) lie inside the 18 px margin, outside every child, so only the background
    // paints there. The tolerance of 8 per channel covers gradient rounding.
    expectColourNear (image.getPixelAt (5, 5), 28, 42, 54, 8, "dark, top left: blue band");
    expectColourNear (image.getPixelAt (5, 955), 33, 22, 47, 8, "dark, bottom left: magenta band");

    set ("ui.theme", 1.0f);
    image = paintToImage (*editor);
    expectColourNear (image.getPixelAt (5, 5), 201, 203, 204, 8, "light, top left");
    expectColourNear (image.getPixelAt (5, 955), 190, 193, 198, 8, "light, bottom left: no band");
}

TEST_F (EditorWindowTest, InitLoadsTheInitPatchAndExplainsItWhenHintsAreOn)
{
    // A freshly built processor holds the default sound values that Init must reproduce.
    const CaldrinAudioProcessor fresh;

    for (const bool hints : { true, false })
    {
        SCOPED_TRACE (hints ? "hints on" : "hints off");
        set ("ui.hints", hints ? 1.0f : 0.0f);
        // Preset 5 and an altered cutoff give Init something to undo.
        processor.loadFactoryPreset (5);
        set ("filter.cutoff", 321.0f);
        auto editor = open();
        // Built after the editor, so the construction messages are not compared.
        const LogWatch log;

        textButton (*editor, initButtonChild).onClick();

        EXPECT_EQ (processor.presetManager.getFactoryPresetIndex(), 0);
        EXPECT_EQ (processor.presetManager.getPresetName(), "Init Patch");

        for (const auto& id : getSoundParameterIds())
            EXPECT_EQ (get (id), getPlainParameterValue (fresh.parameters, id)) << id;

        // Init logs the preset load first, then a panic.
        const Messages expectedLog { "loadFactoryPreset index=0", "panic" };
        EXPECT_EQ (log.messages(), expectedLog);

        const auto& panel = hintPanelOf (*editor);
        EXPECT_EQ (panel.getTitle(), hints ? "Init Patch" : "Start with a preset");

        if (hints)
        {
            EXPECT_EQ (panel.getText(),
                       "Back to one clear oscillator. Use this whenever you want to rebuild a sound from the beginning.");
            EXPECT_EQ (panel.getType(), ControlVisualType::none);
            // Init has no control behind it, so the panel shows no visual type and a neutral value
            // of 0.5.
            EXPECT_EQ (panel.getValue(), 0.5f);
        }
    }
}

TEST_F (EditorWindowTest, PanicSilencesTheVoicesAndRestoresItsLabelUnlessTheEditorIsGone)
{
    processor.setPlayConfigDetails (0, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    // Two note-ons processed in one block leave two voices sounding, which is what Panic must
    // clear.
    processor.processBlock (buffer, midi);

    const auto activeVoices = [this]
    {
        int count = 0;

        for (int i = 0; i < processor.getSynthesiser().getNumVoices(); ++i)
            count += processor.getSynthesiser().getVoice (i)->isVoiceActive() ? 1 : 0;

        return count;
    };

    ASSERT_EQ (activeVoices(), 2);

    auto editor = open();
    auto& panic = textButton (*editor, panicButtonChild);
    const LogWatch log;

    panic.onClick();
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_EQ (log.messages(), Messages { "panic" });
    EXPECT_EQ (panic.getButtonText(), "Cleared");
    EXPECT_EQ (hintPanelOf (*editor).getTitle(), "Panic");
    EXPECT_EQ (hintPanelOf (*editor).getText(),
               "All voices stopped, sustain cleared, pitch bend centered, and performance controls reset.");

    auto* messages = juce::MessageManager::getInstance();
    // After 250 ms the label still reads "Cleared". The restore comes later, and is polled for up
    // to 5 s in 50 ms steps.
    messages->runDispatchLoopUntil (250);
    EXPECT_EQ (panic.getButtonText(), "Cleared");

    for (int waited = 0; waited < 5000 && panic.getButtonText() != "Panic"; waited += 50)
        messages->runDispatchLoopUntil (50);

    EXPECT_EQ (panic.getButtonText(), "Panic");

    // A restore that comes after the window closed finds no button and does nothing.
    textButton (*editor, panicButtonChild).onClick();
    editor.reset();
    // The 1 s loop gives the pending restore time to fire after the editor has been destroyed.
    messages->runDispatchLoopUntil (1000);
}

TEST_F (EditorWindowTest, HoverReachesTheHintPanelOnlyWhileHintsAreOn)
{
    auto editor = open();
    // Control 1 of section 3, the Filter section, is the cutoff knob.
    auto& cutoff = *section (*editor, 3).getControls()[1];
    const auto& panel = hintPanelOf (*editor);

    set ("ui.hints", 0.0f);
    // With hints off, entering the control leaves the panel on its starting title.
    cutoff.mouseEnter (mouseAt (cutoff));
    EXPECT_EQ (panel.getTitle(), "Start with a preset");

    set ("ui.hints", 1.0f);
    set ("filter.cutoff", 1000.0f);
    cutoff.mouseEnter (mouseAt (cutoff));
    EXPECT_EQ (panel.getTitle(), "Cutoff");
    EXPECT_EQ (panel.getText(), "The brightness door. Lower cutoff sounds darker; higher cutoff reveals more harmonics.");
    EXPECT_EQ (panel.getType(), ControlVisualType::filter);
    // The panel shows the parameter's normalised 0..1 value, not the plain cutoff of 1000.
    EXPECT_FLOAT_EQ (panel.getValue(), processor.parameters.getParameter ("filter.cutoff")->getValue());

    // With hints off the panel keeps its last content, for when they come back.
    set ("ui.hints", 0.0f);
    auto& sustain = *section (*editor, 4).getControls()[2];
    sustain.mouseEnter (mouseAt (sustain));
    // While hints are off, neither a hover nor a direct showHint call changes the panel.
    editor->showHint ("Other", "Other text", ControlVisualType::level, 0.2f);
    EXPECT_EQ (panel.getTitle(), "Cutoff");
}

TEST_F (EditorWindowTest, ShowHintLimitsTheValue)
{
    auto editor = open();
    // Values outside 0..1 are clamped: 3 gives 1 and -1 gives 0.
    editor->showHint ("Title", "Text", ControlVisualType::envelope, 3.0f);
    EXPECT_EQ (hintPanelOf (*editor).getValue(), 1.0f);
    editor->showHint ("Title", "Text", ControlVisualType::envelope, -1.0f);
    EXPECT_EQ (hintPanelOf (*editor).getValue(), 0.0f);
}

TEST_F (EditorWindowTest, TwoControlsOfOneParameterMoveTogether)
{
    auto editor = open();
    // Control 5 of Oscillator 1 and control 0 of Mixer / Noise are both bound to osc1.level. A
    // change through either slider reaches the parameter and, through it, the other slider.
    auto& oscillatorLevel = dynamic_cast<ParameterSlider&> (*section (*editor, 0).getControls()[5]).getSlider();
    auto& mixerLevel = dynamic_cast<ParameterSlider&> (*section (*editor, 2).getControls()[0]).getSlider();

    oscillatorLevel.setValue (0.3, juce::sendNotificationSync);
    EXPECT_NEAR (get ("osc1.level"), 0.3f, 1.0e-3f);
    EXPECT_NEAR (mixerLevel.getValue(), 0.3, 1.0e-3);

    mixerLevel.setValue (0.65, juce::sendNotificationSync);
    EXPECT_NEAR (get ("osc1.level"), 0.65f, 1.0e-3f);
    EXPECT_NEAR (oscillatorLevel.getValue(), 0.65, 1.0e-3);

    // The header's Sync toggle and the LFO section's Sync share lfo.sync the same way.
    auto& headerSync = child<juce::ToggleButton> (*editor, syncButtonChild);
    set ("lfo.sync", 1.0f);
    EXPECT_TRUE (headerSync.getToggleState());
    // A synchronous notification makes the toggle write lfo.sync before the next line reads it.
    headerSync.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (get ("lfo.sync"), 0.0f);
}

TEST_F (EditorWindowTest, SwitchingHintsOnOrOffLaysTheWindowOutAgain)
{
    set ("ui.hints", 0.0f);
    auto editor = open();
    auto& toggle = child<juce::ToggleButton> (*editor, hintButtonChild);
    auto& panel = hintPanelOf (*editor);
    ASSERT_FALSE (toggle.getToggleState());
    ASSERT_FALSE (panel.isVisible());

    const auto expectHintLayout = [&] (bool hints)
    {
        SCOPED_TRACE (hints ? "hints on" : "hints off");
        EXPECT_EQ (panel.isVisible(), hints);
        EXPECT_EQ (panel.getBounds(), hints ? Rect (18, 464, 1464, 76) : Rect());
        EXPECT_EQ (section (*editor, 0).getBounds(), hints ? Rect (18, 550, 358, 176) : Rect (18, 464, 358, 219));
        EXPECT_EQ (section (*editor, 7).getBounds(), hints ? Rect (1122, 736, 358, 176) : Rect (1122, 693, 358, 219));
    };

    // The user clicks Hint: the next tick shows the panel in its own band.
    toggle.setToggleState (true, juce::sendNotificationSync);
    ASSERT_EQ (get ("ui.hints"), 1.0f);
    editor->timerCallback();
    expectHintLayout (true);

    toggle.setToggleState (false, juce::sendNotificationSync);
    editor->timerCallback();
    expectHintLayout (false);

    // The same for a change from the host or a restored state.
    set ("ui.hints", 1.0f);
    editor->timerCallback();
    EXPECT_TRUE (toggle.getToggleState());
    expectHintLayout (true);

    // A tick without a change leaves a host-chosen layout alone.
    editor->setSize (1500, 1000);
    editor->timerCallback();
    EXPECT_EQ (editor->getHeight(), 1000);
    EXPECT_EQ (section (*editor, 4).getBottom(), 952);
}
} // namespace
