// The open editor draws its static parts from pictures and repaints only what changes. These tests
// hold it to the pictures that painting everything straight gives, and to its repaint requests.

#include "editor/CaldrinAudioProcessorEditor.h"
#include "editor/EditorPalette.h"
#include "editor/WaveformDisplay.h"
#include "engine/CaldrinAudioProcessor.h"
#include "engine/ParameterLayout.h"
#include "support/RepaintRecorder.h"
#include "support/SoundingProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>

namespace
{
using Editor = CaldrinAudioProcessorEditor;

// Paints until painting again would change nothing (the spectrum smooths over several paints).
void settle (WaveformDisplay& display)
{
    juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true);

    for (int i = 0; i < 200 && display.nextFrameDiffers(); ++i)
    {
        juce::Graphics g (image);
        display.paintEntireComponent (g, true);
    }

    ASSERT_FALSE (display.nextFrameDiffers()) << "the display never settled";
}

void click (juce::Component& component, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> position (x, y);
    component.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                           juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation,
                                           juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                           juce::MouseInputSource::defaultTiltY, &component, &component, now, position,
                                           now, 1, false));
}

struct Difference
{
    int largest = 0;   // per channel
    int pixels = 0;    // differing by more than 1 in some channel
    juce::Point<int> where;
};

// Compares every pixel outside the excluded areas.
Difference compare (const juce::Image& a, const juce::Image& b, const juce::RectangleList<int>& excluded = {})
{
    Difference d;

    if (a.getBounds() != b.getBounds())
        return { 255, -1, {} };

    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            if (excluded.containsPoint ({ x, y }))
                continue;

            const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);
            const int diff = juce::jmax (std::abs (ca.getRed() - cb.getRed()), std::abs (ca.getGreen() - cb.getGreen()),
                                         std::abs (ca.getBlue() - cb.getBlue()), std::abs (ca.getAlpha() - cb.getAlpha()));

            if (diff > 1)
                ++d.pixels;

            if (diff > d.largest)
            {
                d.largest = diff;
                d.where = { x, y };
            }
        }
    }

    return d;
}

// A held bass note with the scope ring full of it, in a processor whose tour has been seen.
class EditorPaintCachingTest : public testing::Test
{
protected:
    EditorPaintCachingTest()
    {
        processor.parameters.state.setProperty ("soniveraTourSeen", true, nullptr);
        processor.parameters.state.setProperty ("soniveraDonateAsked", true, nullptr);
    }

    ~EditorPaintCachingTest() override { lightThemeActive = false; }

    void render() { sound.renderBlocks (1); }

    void set (const juce::String& id, float plainValue) { setPlainParameterValue (processor.parameters, id, plainValue); }

    // Opens the editor as the window shows it after its first heartbeat (which applies ui.size).
    std::unique_ptr<Editor> open()
    {
        auto editor = std::make_unique<Editor> (processor);
        editor->timerCallback();
        return editor;
    }

    static WaveformDisplay& displayOf (Editor& editor)
    {
        for (int i = 0; i < editor.getNumChildComponents(); ++i)
            if (auto* display = dynamic_cast<WaveformDisplay*> (editor.getChildComponent (i)))
                return *display;

        throw std::runtime_error ("no display");
    }

    static void showView (Editor& editor, int view)
    {
        auto& display = displayOf (editor);

        while (display.getViewIndex() != view)
            click (display, 20.0f, (float) display.getHeight() - 20.0f);

        settle (display);
    }

    static juce::Image paint (Editor& editor, float scale = 1.0f)
    {
        return paintArea (editor, editor.getLocalBounds(), scale);
    }

    // What a window shows after repainting only this area of the editor at this pixel scale: the
    // editor painted with the area's top-left corner at the image's origin.
    static juce::Image paintArea (Editor& editor, juce::Rectangle<int> area, float scale)
    {
        const auto device = (area.toFloat() * scale).getSmallestIntegerContainer();
        juce::Image image (juce::Image::ARGB, device.getWidth(), device.getHeight(), true);
        juce::LowLevelGraphicsSoftwareRenderer context (image, -device.getPosition(), { image.getBounds() });
        juce::Graphics g (context);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, true);
        return image;
    }

    static juce::Image paintStraight (Editor& editor, juce::Rectangle<int> area, float scale)
    {
        editor.setPaintCaching (false);
        auto image = paintArea (editor, area, scale);
        editor.setPaintCaching (true);
        return image;
    }

    // Holds the editor painted through its pictures to the editor painted straight, at most 1 apart
    // in any channel. JUCE rasterises a shape's edges a little differently at different offsets in
    // the image, so both are painted the way a window paints them: each part that has a picture
    // (the display, the sections) as the window paints it when that part alone needs repainting,
    // everything else from a paint of the whole window.
    static void expectSamePictures (Editor& editor, float scale, const std::string& what)
    {
        juce::RectangleList<int> parts;

        for (int i = 0; i < editor.getNumChildComponents(); ++i)
        {
            auto* part = editor.getChildComponent (i);

            if (dynamic_cast<SectionComponent*> (part) == nullptr && dynamic_cast<WaveformDisplay*> (part) == nullptr)
                continue;

            const auto cached = paintArea (editor, part->getBounds(), scale);
            const auto d = compare (paintStraight (editor, part->getBounds(), scale), cached);
            EXPECT_LE (d.largest, 1) << what << ", child " << i << ": " << d.pixels << " pixels differ, most at "
                                     << d.where.x << ", " << d.where.y;
            parts.add ((part->getBounds().toFloat() * scale).getSmallestIntegerContainer());
        }

        const auto cached = paint (editor, scale);
        const auto d = compare (paintStraight (editor, editor.getLocalBounds(), scale), cached, parts);
        EXPECT_LE (d.largest, 1) << what << ", whole window: " << d.pixels << " pixels differ, most at " << d.where.x
                                 << ", " << d.where.y;
    }

    SoundingProcessor sound;
    CaldrinAudioProcessor& processor = sound.processor;
};

// Theme (light or not), ui.size, hints, display view.
using Look = std::tuple<bool, int, bool, int>;

class EditorLooks : public EditorPaintCachingTest, public testing::WithParamInterface<Look>
{
};

TEST_P (EditorLooks, PicturesGiveThePixelsOfAStraightPaint)
{
    const auto [light, size, hints, view] = GetParam();
    set ("ui.theme", light ? 1.0f : 0.0f);
    set ("ui.size", (float) size);
    set ("ui.hints", hints ? 1.0f : 0.0f);

    auto editor = open();
    ASSERT_EQ (editor->getWidth(), juce::roundToInt (15.0f * (float) size));
    showView (*editor, view);

    expectSamePictures (*editor, 1.0f, "first paint, making the pictures");
    expectSamePictures (*editor, 1.0f, "second paint, from the pictures");
}

std::string lookName (const testing::TestParamInfo<Look>& look)
{
    static const char* const views[] = { "Build", "Output", "Spectrum" };
    const auto [light, size, hints, view] = look.param;
    return (light ? "Light" : "Dark") + std::to_string (size) + (hints ? "Hints" : "NoHints") + views[view];
}

INSTANTIATE_TEST_SUITE_P (AllLooks, EditorLooks,
                          testing::Combine (testing::Bool(), testing::Values (85, 100, 125), testing::Bool(),
                                            testing::Values ((int) WaveformDisplay::buildView,
                                                             (int) WaveformDisplay::outputView,
                                                             (int) WaveformDisplay::spectrumView)),
                          lookName);

// One editor lives through every change, so a picture kept past the change it should follow shows.
TEST_F (EditorPaintCachingTest, PicturesFollowThemeSizeHintsViewAndPixelScale)
{
    auto editor = open();
    showView (*editor, WaveformDisplay::buildView);
    expectSamePictures (*editor, 1.0f, "as opened");

    struct Step
    {
        const char* what;
        std::function<void (Editor&)> apply;
        float scale;
    };

    const Step steps[] = {
        { "light theme", [this] (Editor& e) { set ("ui.theme", 1.0f); e.timerCallback(); }, 1.0f },
        { "size 125", [this] (Editor& e) { set ("ui.size", 125.0f); e.timerCallback(); }, 1.0f },
        { "hints off", [this] (Editor& e) { set ("ui.hints", 0.0f); e.timerCallback(); }, 1.0f },
        { "OUTPUT view", [] (Editor& e) { showView (e, WaveformDisplay::outputView); }, 1.0f },
        { "twice the pixels", [] (Editor&) {}, 2.0f },
        { "size 85", [this] (Editor& e) { set ("ui.size", 85.0f); e.timerCallback(); }, 2.0f },
        { "one and a quarter times the pixels", [] (Editor&) {}, 1.25f },
        { "one and a half times the pixels", [] (Editor&) {}, 1.5f },
        { "dark theme", [this] (Editor& e) { set ("ui.theme", 0.0f); e.timerCallback(); }, 1.0f },
        { "SPECTRUM view, hints on", [this] (Editor& e)
          {
              set ("ui.hints", 1.0f);
              e.timerCallback();
              showView (e, WaveformDisplay::spectrumView);
          }, 1.0f },
    };

    for (const auto& step : steps)
    {
        step.apply (*editor);
        expectSamePictures (*editor, step.scale, step.what);
    }
}

TEST_F (EditorPaintCachingTest, IdleEditorAsksForNoRepaintAndSoundOnlyForTheDisplay)
{
    auto editor = open();
    RepaintRecorder window (*editor);
    auto& display = displayOf (*editor);
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    window.paintPendingAreas (image);

    // The first frames draw what the editor shows; from then on nothing moves.
    for (int tick = 0; tick < 3; ++tick)
    {
        editor->timerCallback();
        display.timerCallback();
        window.paintPendingAreas (image);
    }

    for (int tick = 0; tick < 8; ++tick)
    {
        editor->timerCallback();
        display.timerCallback();
        EXPECT_TRUE (window.getPendingAreas().isEmpty()) << "tick " << tick << ": "
                                                         << window.getPendingAreas().getBounds().toString();
    }

    // With sound moving the scope, OUTPUT repaints the display and nothing else.
    showView (*editor, WaveformDisplay::outputView);
    window.paintPendingAreas (image);

    for (int tick = 0; tick < 3; ++tick)
    {
        render();
        editor->timerCallback();
        display.timerCallback();
        EXPECT_EQ (window.getPendingAreas().getBounds(), display.getBounds()) << "tick " << tick;
        window.paintPendingAreas (image);
    }
}

TEST_F (EditorPaintCachingTest, HeartbeatRepaintsWhatChanged)
{
    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::function<juce::Rectangle<int> (Editor&)> expected; // must be repainted
    };

    const auto whole = [] (Editor& e) { return e.getLocalBounds(); };
    const auto browser = [] (Editor& e) { return e.getChildComponent (2)->getBounds(); };

    const Case cases[] = {
        { "theme", [this] { set ("ui.theme", 1.0f); }, whole },
        { "size", [this] { set ("ui.size", 110.0f); }, whole },
        // A host or a restored state changes the preset without telling the browser.
        { "preset", [this] { processor.presetManager.applyFactoryPreset (3); }, browser },
    };

    for (const auto& c : cases)
    {
        set ("ui.theme", 0.0f);
        set ("ui.size", 100.0f);
        auto editor = open();
        RepaintRecorder window (*editor);
        juce::Image image (juce::Image::ARGB, 1875, 1200, true);
        editor->timerCallback();
        window.paintPendingAreas (image);
        ASSERT_TRUE (window.getPendingAreas().isEmpty()) << c.what;

        c.change();
        editor->timerCallback();
        EXPECT_TRUE (window.getPendingAreas().containsRectangle (c.expected (*editor)))
            << c.what << ": " << window.getPendingAreas().getBounds().toString();
    }
}
} // namespace
