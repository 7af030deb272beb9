/*
 * Tests the waveform display's three views, BUILD, OUTPUT and SPECTRUM: the geometry from
 * `computeLayout`, view choice by synthetic mouse-downs, repaint gating on timer ticks, and the
 * curves drawn from the parameter tree and a `ScopeBuffer` ring. Tests set plain parameter values
 * or push samples into the ring, paint the display to an image, then read back the curve paths
 * through `getCurve` and `pointsOf` and single pixels. Curve positions are written against the
 * default 1464 × 300 size and its curve area, so they hold only at that size. The fixture builds
 * the processor and scope before the display that points at both.
 */
#include "editor/WaveformDisplay.h"
#include "engine/CaldrinAudioProcessor.h"
#include "engine/ParameterLayout.h"
#include "support/ComponentImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int defaultWidth = 1464;
constexpr int defaultHeight = 300;
constexpr double pi = 3.14159265358979323846;

// The curve area of the default size: (30, 66, 1404, 202).
constexpr float curveX = 30.0f, curveY = 66.0f, curveWidth = 1404.0f, curveHeight = 202.0f;
// The midline is 66 + 101 = 167, the row a silent or switched-off curve lies on.
constexpr float curveMid = curveY + 0.5f * curveHeight;
// The build amplitude is 0.38 × 202 = 76.76 rows from the midline for a full-scale wave.
constexpr float buildAmp = 0.38f * curveHeight;

// Builds a left-button event at the point and calls `mouseDown` directly, so no window or desktop
// peer is needed.
void click (juce::Component& component, int x, int y)
{
    const juce::Point<float> position ((float) x, (float) y);
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), position,
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                  juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1,
                                  false);
    component.mouseDown (event);
}

// Keeps only the start points and line ends; curves are built from straight segments, and close
// markers carry no point.
std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;

    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back (it.x1, it.y1);

    return points;
}

// Counts the repaints that reach the component, with no window needed.
struct RepaintCounter : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    // Both kinds of invalidation count here, since any repaint request matters to these tests.
    bool invalidateAll() override { ++count; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
    void releaseResources() override {}
    int count = 0;
};

float brightness (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getBrightness(); }

class WaveformDisplayTest : public ::testing::Test
{
protected:
    // All curve expectations assume this default size; tests that resize restore nothing.
    WaveformDisplayTest() { display.setSize (defaultWidth, defaultHeight); }

    void set (const juce::String& id, float value) { setPlainParameterValue (processor.parameters, id, value); }

    // Clicks below the tab row cycle the views, so this loops until the wanted one shows; `view`
    // must be 0, 1 or 2 or the loop never ends.
    void showView (int view)
    {
        while (display.getViewIndex() != view)
            click (display, 5, 200);
    }

    // Fills the ring so that its oldest-first copy is f(0) .. f(2047).
    void fillScope (const std::function<float (int)>& f)
    {
        // Exactly `scopeSize` pushes replace everything in the ring, so earlier content cannot
        // leak into the copy.
        for (int n = 0; n < WaveformDisplay::scopeSize; ++n)
            scope.pushSample (f (n));
    }

    // Puts exactly `bin` whole cycles into the ring; e.g. bin 64 gives a period of 2048 / 64 = 32
    // samples.
    void fillScopeWithBinSine (int bin, float amplitude)
    {
        fillScope ([=] (int n) { return amplitude * (float) std::sin (2.0 * pi * bin * n / WaveformDisplay::scopeSize); });
    }

    CaldrinAudioProcessor processor;
    ScopeBuffer scope;
    // Declared after the processor and scope, so both exist when the display is given their
    // addresses.
    WaveformDisplay display { &scope, &processor.parameters };
};

// The drawn point of the spectrum curve (0 .. 511) that shows a bin, or -1 when no point does.
int spectrumPointForBin (int bin)
{
    for (int i = 0; i < 512; ++i)
    {
        const float t = (float) i / 511.0f;

        if (juce::jlimit (1, 1023, juce::roundToInt (t * t * 1023.0f)) == bin)
            return i;
    }

    return -1;
}
} // namespace

TEST_F (WaveformDisplayTest, DefaultSizeLayout)
{
    const auto layout = WaveformDisplay::computeLayout ((float) defaultWidth, (float) defaultHeight);
    EXPECT_EQ (layout.tabHeight, 34.0f);
    // Three tabs 468 wide with 8-column gaps: 22 + 468 + 8 = 498, and 498 + 468 + 8 = 974.
    EXPECT_EQ (layout.tabs[0], juce::Rectangle<float> (22.0f, 17.0f, 468.0f, 28.0f));
    EXPECT_EQ (layout.tabs[1], juce::Rectangle<float> (498.0f, 17.0f, 468.0f, 28.0f));
    EXPECT_EQ (layout.tabs[2], juce::Rectangle<float> (974.0f, 17.0f, 468.0f, 28.0f));
    EXPECT_EQ (layout.plot, juce::Rectangle<float> (18.0f, 54.0f, 1428.0f, 226.0f));
    // The curve area is the plot inset by 12 on every side: 18 + 12 = 30 and 1428 − 24 = 1404.
    EXPECT_EQ (layout.curveArea, juce::Rectangle<float> (curveX, curveY, curveWidth, curveHeight));
    EXPECT_EQ (layout.caption, juce::Rectangle<float> (26.0f, 54.0f, 1412.0f, 20.0f));

    // The painted plot sits where the layout says; a silent OUTPUT keeps its curve on the midline.
    showView (WaveformDisplay::outputView);
    const auto image = paintToImage (display);
    const juce::Colour plotFill (0xff050a12);
    // The plot spans columns 18..1445 and rows 54..279; the samples probe a few pixels inside and
    // outside each edge.
    EXPECT_EQ (image.getPixelAt (22, 150), plotFill);
    EXPECT_EQ (image.getPixelAt (1442, 150), plotFill);
    EXPECT_EQ (image.getPixelAt (400, 56), plotFill);
    EXPECT_EQ (image.getPixelAt (400, 277), plotFill);
    EXPECT_NE (image.getPixelAt (16, 150), plotFill);
    EXPECT_NE (image.getPixelAt (1447, 150), plotFill);
    EXPECT_NE (image.getPixelAt (400, 52), plotFill);
    EXPECT_NE (image.getPixelAt (400, 281), plotFill);

    // Grid: horizontal line k = 1 at y 92 from x 26; vertical line k = 2 at x 375 from y 62.
    EXPECT_NE (image.getPixelAt (27, 92), plotFill);
    EXPECT_EQ (image.getPixelAt (27, 93), plotFill);
    EXPECT_EQ (image.getPixelAt (24, 92), plotFill);
    EXPECT_NE (image.getPixelAt (375, 120), plotFill);
    EXPECT_EQ (image.getPixelAt (374, 120), plotFill);
    EXPECT_EQ (image.getPixelAt (376, 120), plotFill);
    EXPECT_NE (image.getPixelAt (375, 63), plotFill);
    EXPECT_EQ (image.getPixelAt (375, 60), plotFill);

    // Tabs: the selected one (OUTPUT) is filled differently from its neighbours, and the gaps
    // between the tabs show the panel body.
    const auto buildTab = image.getPixelAt (40, 30), outputTab = image.getPixelAt (516, 30);
    EXPECT_NE (buildTab, outputTab);
    EXPECT_GT (outputTab.getFloatBlue(), buildTab.getFloatBlue());
    // Column 494 lies in the gap between the first tab's end at 490 and the second tab's start at
    // 498.
    EXPECT_NE (image.getPixelAt (494, 30), outputTab);
    EXPECT_NE (image.getPixelAt (494, 30), buildTab);
}

TEST_F (WaveformDisplayTest, ClicksChooseTheView)
{
    struct Case { int width, x, y, startView, expectedView; };
    // At width 900 each third is 300 wide, so x 299 picks 0, 300 picks 1 and 600 picks 2; x −20
    // and 2000 are clamped to the outer tabs. Width 2 or 0 divides by 1, so x itself is the view.
    const Case cases[] = {
        // Below row 48 a click anywhere cycles BUILD, OUTPUT, SPECTRUM, BUILD.
        { 900, 450, 49, 0, 1 }, { 900, 10, 200, 1, 2 }, { 900, 899, 299, 2, 0 },
        // At or above row 48 the whole width splits into thirds, whatever the drawn tabs.
        { 900, 299, 10, 2, 0 }, { 900, 300, 10, 0, 1 }, { 900, 600, 48, 0, 2 }, { 900, 899, 0, 0, 2 },
        { 900, 10, 20, 2, 0 }, { 900, 450, 30, 1, 1 }, { 900, -20, 20, 2, 0 }, { 900, 2000, 20, 0, 2 },
        // Narrower than 3 px divides by 1.
        { 2, 0, 10, 2, 0 }, { 2, 1, 10, 0, 1 }, { 2, 2, 10, 0, 2 }, { 0, 1, 10, 0, 1 },
    };

    for (const auto& c : cases)
    {
        // Each case resizes first, since the thirds depend on the current width.
        display.setSize (c.width, 300);
        showView (c.startView);
        click (display, c.x, c.y);
        EXPECT_EQ (display.getViewIndex(), c.expectedView) << c.width << " wide, click at " << c.x << ", " << c.y;
    }
}

TEST_F (WaveformDisplayTest, RepaintsOnClicksAndThemeChangesAndOnTicksWhileItsDataMoves)
{
    EXPECT_TRUE (display.isTimerRunning());
    // A 33 ms interval is about thirty ticks a second.
    EXPECT_EQ (display.getTimerInterval(), 33);
    EXPECT_EQ (display.getViewIndex(), WaveformDisplay::buildView);
    EXPECT_FALSE (display.isLightTheme());

    display.setVisible (true);
    auto* counter = new RepaintCounter();
    display.setCachedComponentImage (counter);
    // Reset after installing, so only repaints caused by the actions below are counted.
    counter->count = 0;

    // Setting the theme the display already has must not repaint.
    display.setLightTheme (false);
    EXPECT_EQ (counter->count, 0);
    display.setLightTheme (true);
    EXPECT_EQ (counter->count, 1);
    EXPECT_TRUE (display.isLightTheme());
    display.setLightTheme (true);
    EXPECT_EQ (counter->count, 1);

    // A click in the tab row changes the view and repaints at once, without waiting for a tick.
    click (display, 5, 5);
    EXPECT_EQ (counter->count, 2);

    // Nothing painted yet: the first tick repaints.
    display.timerCallback();
    EXPECT_EQ (counter->count, 3);
    paintToImage (display);

    // Each change is followed by a tick (which must repaint), a paint, and two ticks (which must not).
    struct Step
    {
        const char* what;
        int view;
        std::function<void()> change;
        bool repaints;
    };

    // BUILD follows only the parameters and OUTPUT only the ring, so a scope change in BUILD and a
    // tuning change in OUTPUT must not repaint. Refilling silence over silence leaves the ring's
    // contents the same, so the second silence step must not repaint either.
    const Step steps[] = {
        { "BUILD, nothing changed", WaveformDisplay::buildView, [] {}, false },
        { "BUILD, the scope moved", WaveformDisplay::buildView, [this] { fillScope ([] (int n) { return 0.001f * (float) n; }); }, false },
        { "BUILD, a tuning changed", WaveformDisplay::buildView, [this] { set ("osc2.fine", 12.0f); }, true },
        { "BUILD, a level changed", WaveformDisplay::buildView, [this] { set ("osc1.level", 0.3f); }, true },
        { "OUTPUT, shown", WaveformDisplay::outputView, [] {}, true },
        { "OUTPUT, the ring moved", WaveformDisplay::outputView, [this] { scope.pushSample (0.5f); }, true },
        { "OUTPUT, a tuning changed", WaveformDisplay::outputView, [this] { set ("osc2.fine", -12.0f); }, false },
        { "OUTPUT, silence", WaveformDisplay::outputView, [this] { fillScope ([] (int) { return 0.0f; }); }, true },
        { "OUTPUT, silence goes on", WaveformDisplay::outputView, [this] { fillScope ([] (int) { return 0.0f; }); }, false },
        { "SPECTRUM, shown", WaveformDisplay::spectrumView, [] {}, true },
        { "SPECTRUM, a sine", WaveformDisplay::spectrumView, [this] { fillScopeWithBinSine (100, 1.0f); }, true },
    };

    for (const auto& step : steps)
    {
        if (display.getViewIndex() != step.view)
            showView (step.view);

        counter->count = 0;
        step.change();
        display.timerCallback();
        EXPECT_EQ (counter->count, step.repaints ? 1 : 0) << step.what;

        // A spectrum settles over several paints; it repaints until painting changes nothing.
        int paints = 0;

        // Bounded at 100 paints, so a spectrum that never settles fails instead of hanging.
        do
        {
            paintToImage (display);
            ++paints;
            counter->count = 0;
            display.timerCallback();
        } while (counter->count > 0 && paints < 100);

        EXPECT_LT (paints, 100) << step.what << ": never stops repainting";
        display.timerCallback();
        EXPECT_EQ (counter->count, 0) << step.what;

        if (step.view != WaveformDisplay::spectrumView)
        {
            // Views other than SPECTRUM must settle after a single paint.
            EXPECT_EQ (paints, 1) << step.what;
        }
        else if (std::string (step.what) == "SPECTRUM, a sine")
        {
            EXPECT_GT (paints, 10) << "the spectrum settles over several paints";
        }
    }

    // A paint that covered only part of the display leaves the rest one frame behind.
    {
        juce::Image image (juce::Image::ARGB, defaultWidth, defaultHeight, true);
        juce::Graphics g (image);
        // Only the top-left 100 × 100 corner is painted, so the rest of the display has not drawn
        // the latest data.
        g.reduceClipRegion (0, 0, 100, 100);
        display.paintEntireComponent (g, true);
    }

    display.timerCallback();
    EXPECT_EQ (counter->count, 1);

    // Passing null deletes the counter while the display still lives.
    display.setCachedComponentImage (nullptr);
}

TEST_F (WaveformDisplayTest, BuildShowsTwoSineCyclesAndTheScaledMix)
{
    set ("osc1.on", 1.0f);
    set ("osc1.wave", 0.0f);
    set ("osc1.level", 1.0f);
    set ("osc2.on", 0.0f);
    set ("osc2.level", 1.0f);
    set ("noise.level", 0.0f);
    const auto image = paintToImage (display);

    const auto layer1 = pointsOf (display.getCurve (WaveformDisplay::Curve::oscillator1));
    const auto layer2 = pointsOf (display.getCurve (WaveformDisplay::Curve::oscillator2));
    const auto mix = pointsOf (display.getCurve (WaveformDisplay::Curve::mix));
    // Each BUILD layer has 640 points spread across the curve area.
    ASSERT_EQ (layer1.size(), 640u);
    ASSERT_EQ (layer2.size(), 640u);
    ASSERT_EQ (mix.size(), 640u);

    for (size_t i = 0; i < 640; ++i)
    {
        // t runs 0..1 over the points, and osc1 shows two full cycles across it.
        const double t = (double) i / 639.0;
        const float wave = (float) std::sin (2.0 * pi * 2.0 * t);
        EXPECT_NEAR (layer1[i].x, curveX + t * curveWidth, 1.0e-3);
        EXPECT_NEAR (layer1[i].y, curveMid - buildAmp * wave, 2.0e-3) << i;
        // With osc1 alone at level 1 the mix is scaled to 0.75 of the layer.
        EXPECT_NEAR (mix[i].y, curveMid - buildAmp * 0.75f * wave, 2.0e-3) << i;
        EXPECT_EQ (layer2[i].y, curveMid) << i; // switched off, although its level is 1
    }

    // The mix line is drawn bright at the first crest (x 205.5, y 109.4), the plot dark above it.
    EXPECT_GT (brightness (image, 205, 109), 0.8f);
    EXPECT_LT (brightness (image, 205, 100), 0.2f);
    // The second cycle's trough: t = 7/8, x 1258.5, y 224.6.
    EXPECT_GT (brightness (image, 1258, 224), 0.8f);
    EXPECT_LT (brightness (image, 1258, 234), 0.2f);
}

TEST_F (WaveformDisplayTest, BuildFollowsShapeTuningAndTheMixClamp)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
        std::function<float (double t)> layer1, layer2, mix;
    };

    // Wave value 3 is checked as a square and 2 as a saw; phase counts cycles, and only its
    // fractional part matters.
    const auto square = [] (double phase) { return phase - std::floor (phase) < 0.5 ? 1.0f : -1.0f; };
    const auto saw = [] (double phase) { return (float) (2.0 * (phase - std::floor (phase)) - 1.0); };
    // The noise layer is this fixed product of two sines, 97 and 31 cycles across the area, not
    // random, so it can be compared point by point.
    const auto noise = [] (double t) { return (float) (std::sin (2.0 * pi * (97.0 * t + 0.13)) * std::sin (2.0 * pi * (31.0 * t + 0.31))); };
    // Reapplied before every case, so settings from the previous case cannot carry over.
    const std::vector<std::pair<const char*, float>> base { { "osc1.on", 1 }, { "osc2.on", 1 }, { "osc1.level", 1 },
                                                            { "osc2.level", 1 }, { "noise.level", 0 } };

    // Two full squares mix to 0.75 × 2 = 1.5 and clamp to 1; two half-level squares give 0.75 × 1
    // = 0.75. Octave +1 doubles osc1 from 2 to 4 cycles, and semitone −12 halves osc2 to 1 cycle.
    // Fine +100 cents multiplies the cycles by 2^(1/12).
    const Case cases[] = {
        { "equal squares clamp at full height",
          { { "osc1.wave", 3 }, { "osc2.wave", 3 } },
          [=] (double t) { return square (2 * t); }, [=] (double t) { return square (2 * t); },
          [=] (double t) { return square (2 * t); } },
        { "half-level squares stay below the clamp",
          { { "osc1.wave", 3 }, { "osc2.wave", 3 }, { "osc1.level", 0.5f }, { "osc2.level", 0.5f } },
          [=] (double t) { return 0.5f * square (2 * t); }, [=] (double t) { return 0.5f * square (2 * t); },
          [=] (double t) { return 0.75f * square (2 * t); } },
        { "octave and semitone raise the cycle count",
          { { "osc1.wave", 2 }, { "osc1.octave", 1 }, { "osc2.wave", 2 }, { "osc2.semitone", -12 }, { "osc2.level", 0.4f } },
          [=] (double t) { return saw (4 * t); }, [=] (double t) { return 0.4f * saw (t); },
          [=] (double t) { return juce::jlimit (-1.0f, 1.0f, 0.75f * (saw (4 * t) + 0.4f * saw (t))); } },
        { "fine tune in cents",
          { { "osc1.wave", 2 }, { "osc1.fine", 100 }, { "osc2.on", 0 } },
          [=] (double t) { return saw (2 * t * std::pow (2.0, 1.0 / 12.0)); }, [] (double) { return 0.0f; },
          [=] (double t) { return 0.75f * saw (2 * t * std::pow (2.0, 1.0 / 12.0)); } },
        { "noise alone is a fixed pattern",
          { { "osc1.on", 0 }, { "osc2.on", 0 }, { "noise.level", 0.6f } },
          [] (double) { return 0.0f; }, [] (double) { return 0.0f; },
          [=] (double t) { return 0.75f * 0.6f * noise (t); } },
    };

    for (const auto& c : cases)
    {
        for (const auto& [id, value] : base)
            set (id, value);

        // Tunings are not in `base`, so they are zeroed separately before each case.
        for (const char* id : { "osc1.octave", "osc1.semitone", "osc1.fine", "osc2.octave", "osc2.semitone", "osc2.fine" })
            set (id, 0.0f);

        for (const auto& [id, value] : c.settings)
            set (id, value);

        paintToImage (display);
        const auto layer1 = pointsOf (display.getCurve (WaveformDisplay::Curve::oscillator1));
        const auto layer2 = pointsOf (display.getCurve (WaveformDisplay::Curve::oscillator2));
        const auto mix = pointsOf (display.getCurve (WaveformDisplay::Curve::mix));
        ASSERT_EQ (mix.size(), 640u) << c.name;
        // Counted rather than asserted per point, so a bad case reports once instead of 640 times.
        int mismatches = 0;

        for (size_t i = 0; i < 640; ++i)
        {
            const double t = (double) i / 639.0;

            // A point must lie within 0.01 rows of the midline minus the build amplitude times the
            // expected value.
            const auto near = [] (float y, float expected) { return std::abs (y - (curveMid - buildAmp * expected)) < 0.01f; };

            if (! near (layer1[i].y, c.layer1 (t)) || ! near (layer2[i].y, c.layer2 (t)) || ! near (mix[i].y, c.mix (t)))
                ++mismatches;
        }

        EXPECT_EQ (mismatches, 0) << c.name;
    }
}

TEST_F (WaveformDisplayTest, MissingParameterTreeDrawsFlatLayers)
{
    // A null parameter tree must still paint, with every BUILD layer flat on the midline.
    WaveformDisplay lonely (&scope, nullptr);
    lonely.setSize (defaultWidth, defaultHeight);
    paintToImage (lonely);

    for (const auto curve : { WaveformDisplay::Curve::oscillator1, WaveformDisplay::Curve::oscillator2, WaveformDisplay::Curve::mix })
    {
        const auto points = pointsOf (lonely.getCurve (curve));
        ASSERT_EQ (points.size(), 640u);

        for (const auto& p : points)
            EXPECT_EQ (p.y, curveMid);
    }
}

TEST_F (WaveformDisplayTest, OutputDrawsTheRingOldestFirst)
{
    // 2048 + 300 samples: the ring wraps, the oldest kept sample is number 300.
    const auto value = [] (int n) { return n % 512 == 0 ? 1.5f : (float) std::sin (2.0 * pi * n / 512.0) * 0.8f; };

    for (int n = 0; n < WaveformDisplay::scopeSize + 300; ++n)
        scope.pushSample (value (n));

    showView (WaveformDisplay::outputView);
    const auto image = paintToImage (display);

    // The copy is oldest first, so `copy[i]` holds pushed sample 300 + i, clamped.
    const float* copy = display.getScopeCopy();
    const auto points = pointsOf (display.getCurve (WaveformDisplay::Curve::output));
    ASSERT_EQ (points.size(), 2048u);

    for (int i = 0; i < WaveformDisplay::scopeSize; ++i)
    {
        const float expected = juce::jlimit (-1.0f, 1.0f, value (300 + i));
        ASSERT_EQ (copy[i], expected) << i;
        // The 2048 output points are spaced 1404 / 2047 ≈ 0.686 columns apart.
        EXPECT_NEAR (points[(size_t) i].x, curveX + (float) i * curveWidth / 2047.0f, 1.0e-3f);
        // Output amplitude is 0.42 × 202 = 84.84 rows, larger than the build amplitude of 0.38.
        EXPECT_NEAR (points[(size_t) i].y, curveMid - 0.42f * curveHeight * expected, 1.0e-3f) << i;
    }

    // Sample 512 (clamped from 1.5 to 1) is a one-sample spike at i = 212: x 175.4, up to y 82.2.
    EXPECT_GT (brightness (image, 175, 82), 0.8f);
    // Fifteen columns to the left on the spike's row, and at its column near the midline, the plot
    // fill shows; the spike is a thin line, not a filled area.
    EXPECT_EQ (image.getPixelAt (160, 82), juce::Colour (0xff050a12));
    EXPECT_EQ (image.getPixelAt (175, 180), juce::Colour (0xff050a12));

    // Silence: a flat line on the midline.
    fillScope ([] (int) { return 0.0f; });
    const auto silent = paintToImage (display);

    for (const auto& p : pointsOf (display.getCurve (WaveformDisplay::Curve::output)))
        EXPECT_EQ (p.y, curveMid);

    // A silent line lies on the midline row 167 and is drawn bright there, with plot fill 17 rows
    // above.
    EXPECT_GT (brightness (silent, 700, 167), 0.8f);
    EXPECT_EQ (silent.getPixelAt (700, 150), juce::Colour (0xff050a12));
}

TEST_F (WaveformDisplayTest, SpectrumOfABinCentredSineSettlesAtItsLevel)
{
    constexpr int bin = 64;
    const int point = spectrumPointForBin (bin);
    ASSERT_GE (point, 0);
    const float bottom = curveY + curveHeight;

    struct Case { float amplitude, level; };

    // The cases pin each tenfold drop in amplitude to a settled level 0.25 lower: 1 gives 1, 0.1
    // gives 0.75, and 0.01 gives 0.5.
    for (const auto c : { Case { 1.0f, 1.0f }, Case { 0.1f, 0.75f }, Case { 0.01f, 0.5f } })
    {
        // A new display per case starts its levels at zero, so no earlier case affects the
        // settling.
        WaveformDisplay fresh (&scope, &processor.parameters);
        fresh.setSize (defaultWidth, defaultHeight);
        fillScopeWithBinSine (bin, c.amplitude);

        // Column 1000 of 1464 lies in the right third of the tab row, which selects SPECTRUM
        // directly.
        click (fresh, 1000, 10);
        ASSERT_EQ (fresh.getViewIndex(), WaveformDisplay::spectrumView);

        paintToImage (fresh);
        // After the first paint from zero, a level stands at 0.45 of where it settles.
        EXPECT_NEAR (fresh.getSpectrumLevels()[bin], 0.45f * c.level, 2.0e-3f) << c.amplitude;

        juce::Image image;

        // Thirty paints let the smoothing settle before the levels and picture are checked.
        for (int frame = 0; frame < 30; ++frame)
            image = paintToImage (fresh);

        const float* levels = fresh.getSpectrumLevels();
        EXPECT_NEAR (levels[bin], c.level, 2.0e-3f) << c.amplitude;
        // Eight bins away the level must be well below the peak, and four times the bin, at 256,
        // nearly nothing.
        EXPECT_LT (levels[bin + 8], c.level - 0.3f) << c.amplitude;
        EXPECT_LT (levels[bin * 4], 0.1f) << c.amplitude;

        // The closed curve: start at the bottom left, 512 drawn points, the bottom right.
        const auto points = pointsOf (fresh.getCurve (WaveformDisplay::Curve::spectrum));
        // 512 drawn points plus one bottom corner at each end close the filled shape.
        ASSERT_EQ (points.size(), 514u);
        EXPECT_EQ (points.front(), juce::Point<float> (curveX, bottom));
        EXPECT_EQ (points.back(), juce::Point<float> (curveX + curveWidth, bottom));
        // Offset by one for the leading bottom-left point.
        const auto peak = points[(size_t) point + 1];
        // Full scale rises 0.95 of the area height; at level 1 that is 268 − 191.9 ≈ 76.1.
        EXPECT_NEAR (peak.y, bottom - curveHeight * 0.95f * c.level, 0.5f) << c.amplitude;

        // In the picture the curve's top in the peak's pixel column is where the curve data says,
        // drawn in the orange line colour, with the fill below it.
        const int x = (int) peak.x;
        // The grid colour is sampled from a pixel the layout test shows lies on a grid line.
        const auto plotFill = juce::Colour (0xff050a12), gridLine = image.getPixelAt (27, 92);
        int top = (int) curveY;

        // Scans down the column past plot fill and grid pixels to the first row the curve paints.
        while (top < (int) bottom && (image.getPixelAt (x, top) == plotFill || image.getPixelAt (x, top) == gridLine))
            ++top;

        EXPECT_NEAR ((float) top, peak.y, 1.5f) << c.amplitude;
        // One row below the top, the pixel must be line-coloured, with more red than blue.
        const auto line = image.getPixelAt (x, top + 1);
        EXPECT_GT (line.getRed(), line.getBlue()) << c.amplitude;
        // Fifteen rows down, the fill under the curve covers the plot background.
        EXPECT_NE (image.getPixelAt (x, top + 15), juce::Colour (0xff050a12)) << c.amplitude;
    }
}

TEST_F (WaveformDisplayTest, SpectrumDecaysInSilenceAndFreezesInOtherViews)
{
    fillScopeWithBinSine (100, 1.0f);
    showView (WaveformDisplay::spectrumView);

    for (int frame = 0; frame < 20; ++frame)
        paintToImage (display);

    const float settled = display.getSpectrumLevels()[100];
    // A full-scale sine exactly on bin 100 settles to a level just under 1.
    EXPECT_GT (settled, 0.99f);

    // Other views leave the levels alone, sound or not.
    fillScope ([] (int) { return 0.0f; });
    // These views paint silence but must leave the stored spectrum untouched.
    showView (WaveformDisplay::buildView);
    paintToImage (display);
    showView (WaveformDisplay::outputView);
    paintToImage (display);
    EXPECT_EQ (display.getSpectrumLevels()[100], settled);

    // Back in SPECTRUM, silence scales every level by 0.55 per paint.
    showView (WaveformDisplay::spectrumView);
    float expected = settled;

    for (int frame = 0; frame < 6; ++frame)
    {
        paintToImage (display);
        // Each paint multiplies the level by 0.55; after six paints it is about 0.55⁶ ≈ 0.028 of
        // the start.
        expected *= 0.55f;
        EXPECT_FLOAT_EQ (display.getSpectrumLevels()[100], expected) << frame;
    }

    // After six decaying paints from levels at most about 1, every bin is at or below 0.03.
    for (int k = 0; k < WaveformDisplay::numBins; ++k)
        EXPECT_LE (display.getSpectrumLevels()[k], 0.03f) << k;
}

TEST_F (WaveformDisplayTest, ThemesColourThePanelAndPlot)
{
    showView (WaveformDisplay::outputView);
    const auto dark = paintToImage (display);
    display.setLightTheme (true);
    const auto light = paintToImage (display);

    EXPECT_EQ (dark.getPixelAt (22, 150), juce::Colour (0xff050a12));
    EXPECT_EQ (light.getPixelAt (22, 150), juce::Colour (0xfff9fbfe));

    // Body beside the plot: dark and translucent (alpha ee) in the dark theme, light and opaque in the light one.
    EXPECT_LT (dark.getPixelAt (10, 150).getBrightness(), 0.2f);
    EXPECT_GT (light.getPixelAt (10, 150).getBrightness(), 0.85f);
    // Alpha below 255 shows the dark body is translucent.
    EXPECT_LT (dark.getPixelAt (10, 150).getAlpha(), 255);

    // The output line: near-white on dark, slate on light.
    EXPECT_GT (brightness (dark, 700, 167), 0.9f);
    EXPECT_EQ (light.getPixelAt (700, 167), juce::Colour (0xff3f5966));

    // The shadow, 4 px lower than the body, shows past the body's rounded bottom corner.
    EXPECT_GT (dark.getPixelAt (2, 299).getAlpha(), 0);
    EXPECT_EQ (dark.getPixelAt (2, 0).getAlpha(), 0);
}

TEST_F (WaveformDisplayTest, SmallSizesClampEverySizeAtZero)
{
    fillScopeWithBinSine (10, 0.5f);

    // Sizes from nothing up to just too small for a plot; each must lay out and paint without
    // negative rectangles.
    const std::vector<std::pair<int, int>> sizes { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 20, 20 }, { 40, 40 }, { 60, 52 }, { 120, 70 } };

    for (const auto& [width, height] : sizes)
    {
        display.setSize (width, height);
        const auto layout = WaveformDisplay::computeLayout ((float) width, (float) height);

        // Every layout rectangle must clamp to non-negative width and height, even at 0 × 0.
        for (const auto& r : { layout.plot, layout.curveArea, layout.caption, layout.tabs[0], layout.tabs[2] })
        {
            EXPECT_GE (r.getWidth(), 0.0f) << width << " x " << height;
            EXPECT_GE (r.getHeight(), 0.0f) << width << " x " << height;
        }

        // All three views are painted at each size, so none can fail on the tiny geometry.
        for (int view = 0; view < 3; ++view)
        {
            showView (view);
            paintToImage (display);
        }

        // The spectrum points must stay finite even when the curve area has zero size.
        for (const auto& p : pointsOf (display.getCurve (WaveformDisplay::Curve::spectrum)))
            EXPECT_TRUE (std::isfinite (p.x) && std::isfinite (p.y));
    }

    // 120 x 70: the tabs take 34 of the 42 rows below the margins, leaving the plot 42 - 34 - 12 < 0
    // rows, clamped to none: nothing of the plot colour is painted.
    display.setSize (120, 70);
    showView (WaveformDisplay::outputView);
    const auto image = paintToImage (display);

    // No pixel may carry the plot colour, since the plot has no rows left to fill.
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_NE (image.getPixelAt (x, y), juce::Colour (0xff050a12)) << x << ", " << y;
}
