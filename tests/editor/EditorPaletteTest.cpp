/*
 * Checks the editor's shared drawing helpers: palette and accent colours that are read from the
 * global light-theme flag at each call, the wave-shape sampler, the glass-panel painter and the
 * chevron. The rendering tests paint into an off-screen transparent ARGB image and probe single
 * pixels or the bounds of the ink, rather than comparing whole images.
 */
#include "editor/EditorPalette.h"

#include <gtest/gtest.h>
#include "support/ThemeScope.h"

namespace
{
// Paints one glass panel at (10, 10) with the given size into a transparent 80 x 60 image. The
// ThemeScope is held while the paint runs, so the returned image shows the theme that was active
// during drawing.
juce::Image paintGlass (float width, float height, float radius, bool light)
{
    ThemeScope theme (light);
    juce::Image image (juce::Image::ARGB, 80, 60, true);
    juce::Graphics g (image);
    drawGlassPanel (g, { 10.0f, 10.0f, width, height }, radius);
    return image;
}
} // namespace

TEST (EditorPalette, FollowsTheThemeFlagAtEveryCall)
{
    ThemeScope dark (false);
    const auto first = getEditorPalette();
    // Two calls with no theme change in between must give equal palettes.
    EXPECT_TRUE (first == getEditorPalette());
    EXPECT_EQ (first.accent, juce::Colour (0xff2fc7ff));
    EXPECT_EQ (first.text, juce::Colour (0xfff2fbff));
    EXPECT_EQ (getHotAccentColour(), juce::Colour (0xffff4fd8));
    EXPECT_EQ (getThirdAccentColour(), juce::Colour (0xff5dffb7));

    // Sets the global flag directly, without a new scope, to show that the very next palette call
    // reads it.
    lightThemeActive = true;
    const auto light = getEditorPalette();
    EXPECT_FALSE (light == first);
    EXPECT_EQ (light.accent, juce::Colour (0xff32b9ff));
    EXPECT_EQ (light.shadow, juce::Colour (0x2a4b5260));
    EXPECT_EQ (getAccentColour(), juce::Colour (0xff32b9ff));
    EXPECT_EQ (getHotAccentColour(), juce::Colour (0xff9c8cff));
    EXPECT_EQ (getThirdAccentColour(), juce::Colour (0xff8a7cff));
}

TEST (EditorPalette, WaveShapes)
{
    // Each case pairs a shape index and a phase with the expected sample. Shape 2 rises linearly
    // from -1, so phase 0.75 gives -1 + 2 x 0.75 = 0.5. Shape 3 is +1 just before half a cycle and
    // -1 from 0.5 on. Shapes 4, 5 and -1 are expected to give 0 at the probed phases.
    struct Case { int shape; float phase; float expected; };
    const Case cases[] = { { 0, 0.25f, 1.0f }, { 0, 0.0f, 0.0f }, { 1, 0.0f, -1.0f }, { 1, 0.5f, 1.0f },
                           { 1, 1.0f, -1.0f }, { 2, 0.0f, -1.0f }, { 2, 0.75f, 0.5f }, { 3, 0.49f, 1.0f },
                           { 3, 0.5f, -1.0f }, { 4, 0.3f, 0.0f }, { 5, 0.9f, 0.0f }, { -1, 0.2f, 0.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (waveShapeValue (c.shape, c.phase), c.expected, 1.0e-6f) << c.shape << " @ " << c.phase;
}

TEST (EditorPalette, GlassPanelBodyShadowAndThemes)
{
    // The same 60 x 40 panel with radius 7 is painted once per theme. It spans x 10..70 and y
    // 10..50, so (40, 30) is its centre.
    const auto dark = paintGlass (60.0f, 40.0f, 7.0f, false);
    const auto light = paintGlass (60.0f, 40.0f, 7.0f, true);

    // Inside the body the panel is opaque; the dark body is dark and the light body light.
    const auto darkCentre = dark.getPixelAt (40, 30);
    const auto lightCentre = light.getPixelAt (40, 30);
    EXPECT_EQ (darkCentre.getAlpha(), 255);
    EXPECT_LT (darkCentre.getBrightness(), 0.25f);
    EXPECT_GT (lightCentre.getBrightness(), 0.8f);

    // The shadow shows below the body (3 px down), nothing above it.
    EXPECT_GT (dark.getPixelAt (40, 51).getAlpha(), 0);
    EXPECT_EQ (dark.getPixelAt (40, 8).getAlpha(), 0);
    EXPECT_EQ (dark.getPixelAt (75, 30).getAlpha(), 0);
}

TEST (EditorPalette, TinyGlassPanelsDrawWithoutTrouble)
{
    // Sizes from zero up to just under 6 px, with radius 1, must paint without failing and leave
    // the far corner (70, 55) untouched.
    for (const float size : { 0.0f, 0.5f, 3.0f, 5.9f })
    {
        const auto image = paintGlass (size, size, 1.0f, false);
        EXPECT_EQ (image.getPixelAt (70, 55).getAlpha(), 0) << size;
    }
}

TEST (EditorPalette, ChevronIsCentredAndStopsGrowing)
{
    ThemeScope dark (false);

    // Draws a chevron into the top of a transparent 60 x 120 image, in a rect of the given height.
    // Returns the bounding box of every pixel more than half opaque.
    auto inkBounds = [] (float height, bool left)
    {
        juce::Image image (juce::Image::ARGB, 60, 120, true);
        juce::Graphics g (image);
        drawChevron (g, { 0.0f, 0.0f, 60.0f, height }, left);
        juce::Rectangle<int> bounds;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 128)
                    bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

        return bounds;
    };

    const auto big = inkBounds (100.0f, true);
    const auto limit = inkBounds (40.625f, true);

    // Above a height of 40.625 the chevron stays 26 px tall (plus the stroke) and 16.12 px wide.
    EXPECT_NEAR (big.getHeight(), limit.getHeight(), 1);
    EXPECT_NEAR (big.getHeight(), 26 + 2, 2);
    EXPECT_NEAR (big.getWidth(), 16 + 2, 2);
    // The rect's centre is (30, 50), so the ink box must be centred on it in both axes.
    EXPECT_NEAR (big.getCentreY(), 50, 1);
    EXPECT_NEAR (big.getCentreX(), 30, 1);

    // Pointing left, the tip is on the left: the ink at the centre row sits left of the centre.
    juce::Image image (juce::Image::ARGB, 60, 100, true);
    {
        juce::Graphics g (image);
        drawChevron (g, { 0.0f, 0.0f, 60.0f, 100.0f }, true);
    }
    // x 22 is 8 px left of the centre x 30 and x 38 is 8 px right of it; only the left probe may
    // hold ink.
    EXPECT_GT (image.getPixelAt (22, 50).getAlpha(), 128);
    EXPECT_EQ (image.getPixelAt (38, 50).getAlpha(), 0);
}
