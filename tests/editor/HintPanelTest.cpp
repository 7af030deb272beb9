/*
 * Exercises HintPanel through its public state, its static helpers (choosePicture, getCaption,
 * computeLayout) and its rendered pixels. The painting tests render a fresh panel over a fixed
 * opaque backdrop with paintHint and then probe single pixels or columns of the image. lineRow
 * finds where a plotted line crosses a column, as a closeness-weighted mean row, so curve shapes
 * can be checked against formulas in plot coordinates. Colour tests open a ThemeScope for dark or
 * light before painting and compare against that theme's palette or literal key colours. Expected
 * colours allow small summed channel tolerances for antialiasing and rounding.
 */
#include "editor/EditorPalette.h"
#include "editor/HintPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include "support/ThemeScope.h"

namespace
{
using Picture = HintPanel::Picture;

// Sums the absolute differences of all four channels, so the result runs from 0 to 1020; for
// 0xff101418 against opaque black it is 16 + 20 + 24 + 0 = 60.
int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
         + std::abs (a.getBlue() - b.getBlue()) + std::abs (a.getAlpha() - b.getAlpha());
}

// The tolerance bounds the summed distance, not each channel, so 3 allows at most three one-unit
// steps in total; on failure both colours are printed with their alpha.
#define EXPECT_COLOUR_NEAR(actual, expected, tolerance)                                                  \
    EXPECT_LE (colourDistance ((actual), (expected)), (tolerance))                                       \
        << "actual " << (actual).toDisplayString (true) << " expected " << (expected).toDisplayString (true)

// Opaque colour under every painted panel, so translucent fills land on a known base and stay
// comparable between images.
const juce::Colour backdrop (0xff101418);

// A new panel per call carries no hint or size over from earlier renders; the default 1464 x 76 is
// the size whose layout LayoutAtTheDefaultSize fixes.
juce::Image paintHint (const juce::String& title, ControlVisualType type, float value, int width = 1464, int height = 76,
                       const juce::String& text = "x")
{
    HintPanel panel;
    panel.setSize (width, height);
    panel.setHint (title, text, type, value);
    // The image starts cleared and is then covered by the backdrop, so every pixel is opaque
    // before the panel paints.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (backdrop);
    panel.paintEntireComponent (g, true);
    return image;
}

// Exact comparison that stops at the first differing pixel; it walks only a's dimensions, and
// callers always pass two renders of the same size.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// Mean row of the pixels in column x close to the line colour (the 2 px line drawn at full alpha).
std::optional<float> lineRow (const juce::Image& image, int x, int y0, int y1, juce::Colour line)
{
    // Only pixels within summed distance 90 of the line colour count, weighted by how much closer
    // they are; rows 50 (exact, weight 90) and 51 (distance 60, weight 30) give (4500 + 1530) /
    // 120 = 50.25.
    constexpr int maximumDistance = 90;
    float sum = 0.0f, weight = 0.0f;

    for (int y = y0; y <= y1; ++y)
    {
        const int closeness = maximumDistance - colourDistance (image.getPixelAt (x, y), line);

        if (closeness > 0)
        {
            sum += (float) (y * closeness);
            weight += (float) closeness;
        }
    }

    // No pixel in the column is close to the line colour, for example when the line is drawn in
    // another colour.
    if (weight == 0.0f)
        return std::nullopt;

    return sum / weight;
}

// Colour of a vertical key gradient at a proportion of the inner area's height; callers sample a
// row's centre, so row 46 gives (46.5 - 20) / 36.
juce::Colour keyGradient (juce::uint32 top, juce::uint32 bottom, float proportion)
{
    return juce::Colour (top).interpolatedWith (juce::Colour (bottom), proportion);
}

// A 1464 x 176 panel gives a tall plot: (930, 22, 496, 132), middle row 88.
constexpr int tallHeight = 176;
// The plot spans x 930 to 1426 and rows 22 to 154; the middle row is 22 + 132 / 2.
constexpr float plotX = 930.0f, plotW = 496.0f, plotMid = 88.0f, plotH = 132.0f;

// t runs 0..1 across the plot width, so t = 0.5 reads column round(930 + 248) = 1178; a missing
// line is recorded as a failure and -100 keeps any following EXPECT_NEAR failing instead of
// aborting.
float lineRowAt (const juce::Image& image, float t)
{
    const auto row = lineRow (image, juce::roundToInt (plotX + t * plotW), 22, 154, getAccentColour());
    EXPECT_TRUE (row.has_value()) << "no line at t " << t;
    return row.value_or (-100.0f);
}
} // namespace

TEST (HintPanel, StartsWithTheWelcomeAndLimitsTheValue)
{
    HintPanel panel;
    EXPECT_EQ (panel.getTitle(), "Start with a preset");
    EXPECT_EQ (panel.getText(), "Hover a control with Hint enabled and Sonivera explains what that part of the sound is doing.");
    EXPECT_EQ (panel.getType(), ControlVisualType::none);
    EXPECT_EQ (panel.getValue(), 0.5f);
    // The panel draws everything itself and owns no child components.
    EXPECT_EQ (panel.getNumChildComponents(), 0);

    // Values are clamped into 0..1: 1.7 is stored as 1 and -0.2 as 0, while values inside the
    // range pass through unchanged.
    struct Case { float given, stored; };
    for (const auto& c : { Case { 1.7f, 1.0f }, Case { -0.2f, 0.0f }, Case { 0.25f, 0.25f }, Case { 1.0f, 1.0f } })
    {
        panel.setHint ("Cutoff", "The brightness door.", ControlVisualType::filter, c.given);
        EXPECT_EQ (panel.getValue(), c.stored) << c.given;
    }

    EXPECT_EQ (panel.getTitle(), "Cutoff");
    EXPECT_EQ (panel.getText(), "The brightness door.");
    EXPECT_EQ (panel.getType(), ControlVisualType::filter);
}

TEST (HintPanel, PictureAndCaptionForEachControlKind)
{
    struct Case { ControlVisualType type; const char* title; Picture picture; const char* caption; };
    // Pitch controls pick their picture by exact title ("Fine" and lowercase "octave" get none),
    // while a level type yields the level bar whatever the title.
    const Case cases[] = {
        { ControlVisualType::waveform, "Waveform", Picture::waveShape, "wave shape" },
        { ControlVisualType::level, "Master", Picture::levelBar, "signal amount" },
        { ControlVisualType::pitch, "Octave", Picture::octaveKeyboards, "wide pitch shift" },
        { ControlVisualType::pitch, "Semitone", Picture::semitoneKeys, "semitone steps" },
        { ControlVisualType::pitch, "Fine", Picture::none, "" },
        { ControlVisualType::pitch, "octave", Picture::none, "" },  // the label must match exactly
        { ControlVisualType::filter, "Type", Picture::filterResponse, "filter response" },
        { ControlVisualType::envelope, "Env Amt", Picture::envelopeShape, "envelope shape" },
        { ControlVisualType::modulation, "Wave", Picture::modulationMotion, "modulation motion" },
        { ControlVisualType::modulation, "Division", Picture::modulationMotion, "modulation motion" },
        { ControlVisualType::none, "Sync", Picture::none, "" },
        { ControlVisualType::routing, "Destination", Picture::none, "" },
        { ControlVisualType::level, "Octave", Picture::levelBar, "signal amount" },  // the type decides first
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.title) + " " + juce::String ((int) c.type));
        EXPECT_EQ (HintPanel::choosePicture (c.type, c.title), c.picture);
        EXPECT_EQ (HintPanel::getCaption (c.picture), c.caption);
    }
}

TEST (HintPanel, LayoutAtTheDefaultSize)
{
    const auto withPicture = HintPanel::computeLayout (1464, 76, true);
    // The text column ends at 16 + 892 = 908, the box starts 10 px later and is the 540 px picture
    // column less 20; its height is 76 - 24.
    EXPECT_EQ (withPicture.box, juce::Rectangle<int> (918, 12, 520, 52));
    EXPECT_EQ (withPicture.title, juce::Rectangle<int> (16, 8, 892, 20));
    EXPECT_EQ (withPicture.text, juce::Rectangle<int> (16, 28, 892, 40));

    const auto textOnly = HintPanel::computeLayout (1464, 76, false);
    EXPECT_TRUE (textOnly.box.isEmpty());
    // Without a picture the text takes the whole width less 16 px on each side: 1464 - 32.
    EXPECT_EQ (textOnly.title, juce::Rectangle<int> (16, 8, 1432, 20));
    EXPECT_EQ (textOnly.text, juce::Rectangle<int> (16, 28, 1432, 40));
}

TEST (HintPanel, PictureWidthAcrossPanelWidths)
{
    // The picture takes half the panel, between 300 and 540 px, until the content width runs out.
    struct Case { int width; int pictureWidth; int textWidth; };
    // Content width is the panel less 32; the picture takes half the panel clamped to 300..540 but
    // never more than the content, and the text gets the rest. For 1000: content 968, picture 500,
    // text 468, box x 494, box width 480. For 10 the content width is negative and everything
    // collapses to 0.
    const Case cases[] = {
        { 2400, 540, 1828 }, { 1080, 540, 508 }, { 1000, 500, 468 }, { 600, 300, 268 }, { 599, 300, 267 },
        { 500, 300, 168 },   { 332, 300, 0 },    { 320, 288, 0 },    { 40, 8, 0 },      { 10, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        const auto layout = HintPanel::computeLayout (c.width, 76, true);
        EXPECT_EQ (layout.title.getWidth(), c.textWidth);
        EXPECT_EQ (layout.text.getWidth(), c.textWidth);
        // The box sits 26 px right of the text width: the 16 px left margin plus a 10 px gap.
        EXPECT_EQ (layout.box.getX(), c.textWidth + 26);
        EXPECT_EQ (layout.box.getWidth(), juce::jmax (0, c.pictureWidth - 20));
    }

    // Low panels: no room for the title's 20 px or for the box.
    const auto low = HintPanel::computeLayout (1464, 20, true);
    // With 8 px margins above and below, a 20 px panel leaves 4 px for the title and none for the
    // text or the box.
    EXPECT_EQ (low.title, juce::Rectangle<int> (16, 8, 892, 4));
    EXPECT_EQ (low.text.getHeight(), 0);
    EXPECT_EQ (low.box.getHeight(), 0);
    const auto flat = HintPanel::computeLayout (1464, 10, true);
    EXPECT_EQ (flat.title.getHeight(), 0);
    EXPECT_EQ (flat.text.getHeight(), 0);
}

TEST (HintPanel, BoxIsDrawnOnlyWithAPicture)
{
    struct Case { int width; int boxInsideX; };

    for (const bool light : { false, true })
    {
        ThemeScope theme (light);
        // Translucent box fill for each theme; the box area must equal the plain glass with this
        // fill laid over it.
        const juce::Colour boxFill (light ? 0x88ffffff : 0x8802070d);

        // The sample x is 4 px inside the box: at 1464 the box starts at 918, at 700 the text gets
        // 318 px and the box starts at 344.
        for (const auto& c : { Case { 1464, 922 }, Case { 700, 348 } })
        {
            SCOPED_TRACE (juce::String (c.width) + (light ? " light" : " dark"));
            const auto glass = paintHint ("Sync", ControlVisualType::none, 0.5f, c.width);
            const auto fine = paintHint ("Fine", ControlVisualType::pitch, 0.5f, c.width);
            const auto level = paintHint ("Level", ControlVisualType::level, 0.5f, c.width);
            // Sync with no visual type draws no picture, so its pixels are the bare glass to
            // compare against.
            const auto plain = glass.getPixelAt (c.boxInsideX, 34);

            // Fine is a pitch control without a picture, so no box is drawn there either.
            EXPECT_EQ (fine.getPixelAt (c.boxInsideX, 34), plain);
            EXPECT_COLOUR_NEAR (level.getPixelAt (c.boxInsideX, 34), plain.overlaidWith (boxFill), 3);
            // Left of the box the glass shows (its gradient may round a step differently).
            EXPECT_COLOUR_NEAR (level.getPixelAt (c.boxInsideX - 8, 34), glass.getPixelAt (c.boxInsideX - 8, 34), 2);
        }
    }
}

TEST (HintPanel, TitleInTheThirdAccentAndLevelBarInBothThemes)
{
    for (const bool light : { false, true })
    {
        SCOPED_TRACE (light ? "light" : "dark");
        ThemeScope theme (light);
        const auto palette = getEditorPalette();
        const auto glass = paintHint ("Sync", ControlVisualType::none, 0.5f);
        const auto empty = paintHint ("Level", ControlVisualType::level, 0.0f);
        const auto full = paintHint ("Level", ControlVisualType::level, 1.0f);
        // Same per-theme box fill as in the box test; the bar is layered on top of it.
        const juce::Colour boxFill (light ? 0x88ffffff : 0x8802070d);

        // Bar rows 31..44 around the middle row 38; row 34 is clear of the grid lines.
        auto bar = [&] (int x)
        {
            // The empty bar track is the third accent at alpha 0.16 (light) or 0.22 (dark) over
            // the box; a full value adds a second layer at 0.62 or 0.78.
            return glass.getPixelAt (x, 34).overlaidWith (boxFill).overlaidWith (palette.thirdAccent.withAlpha (light ? 0.16f : 0.22f));
        };

        // Columns near the left, centre and right of the box, so a value of 1 must fill the bar
        // across its whole width.
        for (const int x : { 950, 1178, 1400 })
        {
            SCOPED_TRACE (x);
            EXPECT_COLOUR_NEAR (empty.getPixelAt (x, 34), bar (x), 4);
            EXPECT_COLOUR_NEAR (full.getPixelAt (x, 34), bar (x).overlaidWith (palette.thirdAccent.withAlpha (light ? 0.62f : 0.78f)), 4);
        }

        // The title is written in the third accent.
        int closest = 1000;
        // Scans the start of the title area; some glyph pixel must come within distance 30 of the
        // third accent.
        for (int y = 8; y < 28; ++y)
            for (int x = 16; x < 80; ++x)
                closest = juce::jmin (closest, colourDistance (empty.getPixelAt (x, y), palette.thirdAccent));
        EXPECT_LT (closest, 30);
    }
}

TEST (HintPanel, OctaveKeyboardLightsTheSelectedOctave)
{
    // Inner area (926, 20, 504, 36); block i starts at 927 + 100.8 i. Row 46 is on the white keys,
    // below the black ones.
    struct Case { float value; int selected; };
    // The cases put the switch from block 0 to block 1 between values 0.125 and 0.13; 0.9 already
    // lights the top block.
    const Case cases[] = { { 0.5f, 2 }, { 0.0f, 0 }, { 1.0f, 4 }, { 0.125f, 0 }, { 0.13f, 1 }, { 0.4f, 2 }, { 0.9f, 4 } };
    const float proportion = (46.5f - 20.0f) / 36.0f;

    for (const bool light : { false, true })
    {
        ThemeScope theme (light);
        // Literal gradient ends for lit and unlit white keys in each theme, evaluated at row 46.
        const auto lit = light ? keyGradient (0xffc8f4ff, 0xff77d9ff, proportion) : keyGradient (0xff11435d, 0xff102544, proportion);
        const auto unlit = light ? keyGradient (0xfff7faff, 0xffd7dee8, proportion) : keyGradient (0xff263047, 0xff111827, proportion);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.value) + (light ? " light" : " dark"));
            const auto image = paintHint ("Octave", ControlVisualType::pitch, c.value);

            for (int block = 0; block < 5; ++block)
            {
                // 5 px into each 100.8 px block lands on its first white key; block 2 is sampled
                // at round(1133.6) = 1134.
                const int x = juce::roundToInt (927.0f + 100.8f * (float) block + 5.0f);
                EXPECT_COLOUR_NEAR (image.getPixelAt (x, 46), block == c.selected ? lit : unlit, 8) << "block " << block;
            }
        }
    }
}

TEST (HintPanel, SemitoneRowMarksTheSelectedKey)
{
    // Inner area (926, 20, 504, 36), key pitch 20.16; row 30 is on every key.
    struct Case { float value; int selected; };
    // The cases put the switch from key 0 to key 1 between values 0.02 and 0.03; 0.5 selects key
    // 12, the middle of the 25 keys.
    const Case cases[] = { { 0.0f, 0 }, { 0.5f, 12 }, { 1.0f, 24 }, { 0.52f, 12 }, { 0.02f, 0 }, { 0.03f, 1 }, { 0.27f, 6 } };
    const float proportion = (30.5f - 20.0f) / 36.0f;

    for (const bool light : { false, true })
    {
        ThemeScope theme (light);
        const auto lit = light ? keyGradient (0xffc8f4ff, 0xff77d9ff, proportion) : keyGradient (0xff11435d, 0xff102544, proportion);
        const auto unlit = light ? keyGradient (0xfff7faff, 0xffd7dee8, proportion) : keyGradient (0xff263047, 0xff111827, proportion);
        const juce::Colour litBlack (light ? 0xff2b7fa6 : 0xff123f65);
        const juce::Colour black (light ? 0xff667180 : 0xff02050a);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.value) + (light ? " light" : " dark"));
            const auto image = paintHint ("Semitone", ControlVisualType::pitch, c.value);

            // The marker line, drawn last, crosses the selected key.
            EXPECT_EQ (image.getPixelAt (juce::roundToInt (926.0f + ((float) c.selected + 0.5f) * 20.16f), 30),
                       getHotAccentColour());

            for (int key = 0; key < 25; ++key)
            {
                // Pitch classes 1, 3, 6, 8 and 10 of each octave are black keys, so key 13 is
                // black as well.
                const bool isBlack = juce::Array<int> { 1, 3, 6, 8, 10 }.contains (key % 12);
                // 4 px into each key, so even narrow keys are sampled on their own colour.
                const int x = juce::roundToInt (926.0f + 20.16f * (float) key + 4.0f);
                const auto expected = isBlack ? (key == c.selected ? litBlack : black) : (key == c.selected ? lit : unlit);
                EXPECT_COLOUR_NEAR (image.getPixelAt (x, 30), expected, 8) << "key " << key;
            }
        }
    }
}

TEST (HintPanel, FilterCurveKeepsAwayFromTheEnds)
{
    // Values up to 0.02 and from 0.96 upwards draw the same picture, so the curve never reaches
    // the very ends, while 0.05 already moves it.
    EXPECT_TRUE (sameImage (paintHint ("Cutoff", ControlVisualType::filter, 0.0f),
                            paintHint ("Cutoff", ControlVisualType::filter, 0.02f)));
    EXPECT_TRUE (sameImage (paintHint ("Cutoff", ControlVisualType::filter, 0.96f),
                            paintHint ("Cutoff", ControlVisualType::filter, 1.0f)));
    EXPECT_FALSE (sameImage (paintHint ("Cutoff", ControlVisualType::filter, 0.0f),
                             paintHint ("Cutoff", ControlVisualType::filter, 0.05f)));

    // The response is at the top left of the knee and at the bottom right of it, with the bump
    // (0.5 + 0.22) at the knee itself.
    ThemeScope theme (false);
    const auto image = paintHint ("Cutoff", ControlVisualType::filter, 0.5f, 1464, tallHeight);
    // Near the plot top row 22 and bottom row 154, offset by about half the line's thickness.
    EXPECT_NEAR (lineRowAt (image, 0.2f), 22.45f, 1.0f);
    EXPECT_NEAR (lineRowAt (image, 0.8f), 152.55f, 1.0f);
    // A bump of 0.72 of the plot height above the bottom: 154 - 95.04 = 58.96.
    EXPECT_NEAR (lineRowAt (image, 0.5f), 154.0f - 0.72f * plotH, 2.0f);
}

TEST (HintPanel, WaveShapesForOscillatorAndLfoWaves)
{
    // 6.2831855 is 2π as a float; each shape returns -1..1 for a phase in 0..1.
    const std::function<float (float)> sine = [] (float p) { return std::sin (6.2831855f * p); };
    const std::function<float (float)> triangle = [] (float p) { return 1.0f - 4.0f * std::abs (p - 0.5f); };
    const std::function<float (float)> saw = [] (float p) { return 2.0f * p - 1.0f; };
    const std::function<float (float)> square = [] (float p) { return p < 0.5f ? 1.0f : -1.0f; };

    // The oscillator draws one cycle at 0.38 of the plot height; the LFO wave two cycles at 0.78 x 0.42.
    struct Case { const char* title; ControlVisualType type; float value; std::function<float (float)> shape; };
    const Case cases[] = {
        { "Waveform", ControlVisualType::waveform, 0.0f, sine },
        { "Waveform", ControlVisualType::waveform, 1.0f / 3.0f, triangle },
        { "Waveform", ControlVisualType::waveform, 2.0f / 3.0f, saw },
        { "Waveform", ControlVisualType::waveform, 1.0f, square },
        { "Wave", ControlVisualType::modulation, 0.0f, sine },
        { "Wave", ControlVisualType::modulation, 0.5f, triangle },
        { "Wave", ControlVisualType::modulation, 1.0f, square },
    };

    for (const bool light : { false, true })
    {
        ThemeScope theme (light);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.title) + " " + juce::String (c.value) + (light ? " light" : " dark"));
            const auto image = paintHint (c.title, c.type, c.value, 1464, tallHeight);
            const bool lfo = c.type == ControlVisualType::modulation;
            // Amplitude in pixels: 0.38 x 132 = 50.16 for the oscillator, 0.78 x 0.42 x 132 =
            // 43.24 for the LFO.
            const float swing = lfo ? 0.78f * 0.42f * plotH : 0.38f * plotH;

            for (const float phase : { 0.1f, 0.25f, 0.4f, 0.6f, 0.75f, 0.9f })
            {
                // The LFO fits two cycles into the plot, so phase p of the first cycle sits at t =
                // p / 2.
                const float t = lfo ? phase / 2.0f : phase;
                // Rows grow downwards, so a positive wave value sits above the middle: sine at
                // phase 0.25 gives 88 - 50.16 = 37.84.
                EXPECT_NEAR (lineRowAt (image, t), plotMid - c.shape (phase) * swing, 1.5f) << "phase " << phase;
            }
        }
    }
}

TEST (HintPanel, ModulationMotionFollowsRateAndAmount)
{
    ThemeScope theme (false);

    // Half-cycles: the line swings from one side of the middle to the other.
    auto countSwings = [] (const juce::Image& image)
    {
        int swings = 0, side = 0;

        for (int x = 931; x < 1426; ++x)
        {
            const auto row = lineRow (image, x, 22, 154, getAccentColour());
            if (! row.has_value())
                continue;

            // A ±5 px band around the middle counts as no side, so the line's passage through the
            // middle is not counted twice.
            const int now = *row < plotMid - 5.0f ? 1 : (*row > plotMid + 5.0f ? -1 : 0);
            // A swing is a change between above and below the middle; columns without a line or
            // inside the band are skipped.
            if (now != 0 && side != 0 && now != side)
                ++swings;
            if (now != 0)
                side = now;
        }

        return swings;
    };

    auto swingHeight = [] (const juce::Image& image)
    {
        // Starts at the middle, so a line that never rises above it reports a height of 0.
        float highest = plotMid;
        for (int x = 931; x < 1426; ++x)
            if (const auto row = lineRow (image, x, 22, 154, getAccentColour()))
                highest = juce::jmin (highest, *row);

        return plotMid - highest;
    };

    EXPECT_EQ (countSwings (paintHint ("Rate", ControlVisualType::modulation, 0.0f, 1464, tallHeight)), 1);
    // Rate 0 draws one swing and rate 1 eleven across the same plot width.
    EXPECT_EQ (countSwings (paintHint ("Rate", ControlVisualType::modulation, 1.0f, 1464, tallHeight)), 11);
    EXPECT_EQ (countSwings (paintHint ("Rate", ControlVisualType::modulation, 0.4f, 1464, tallHeight)), 5);

    const auto divisionLow = paintHint ("Division", ControlVisualType::modulation, 0.0f, 1464, tallHeight);
    // Division draws a fixed motion: three swings whatever the value, with identical images at 0
    // and 1.
    EXPECT_EQ (countSwings (divisionLow), 3);
    EXPECT_TRUE (sameImage (divisionLow, paintHint ("Division", ControlVisualType::modulation, 1.0f, 1464, tallHeight)));
    EXPECT_NEAR (swingHeight (divisionLow), 0.78f * 0.42f * plotH, 1.5f);

    // Amount sets the depth, never below 0.12.
    EXPECT_NEAR (swingHeight (paintHint ("Amount", ControlVisualType::modulation, 1.0f, 1464, tallHeight)), 0.42f * plotH, 1.5f);
    // Amount scales the 0.42 x 132 = 55.44 px peak: 27.72 px at 0.5 and 0.12 x 55.44 ≈ 6.65 px at
    // 0.
    EXPECT_NEAR (swingHeight (paintHint ("Amount", ControlVisualType::modulation, 0.5f, 1464, tallHeight)), 0.5f * 0.42f * plotH, 1.5f);
    EXPECT_NEAR (swingHeight (paintHint ("Amount", ControlVisualType::modulation, 0.0f, 1464, tallHeight)), 0.12f * 0.42f * plotH, 1.5f);
}

TEST (HintPanel, EnvelopeLineInTheThirdAccent)
{
    for (const bool light : { false, true })
    {
        SCOPED_TRACE (light ? "light" : "dark");
        ThemeScope theme (light);
        const auto palette = getEditorPalette();
        const float v = 0.5f;
        const auto image = paintHint ("Attack", ControlVisualType::envelope, v, 1464, tallHeight);

        // From the sustain corner (0.55, 0.2 + 0.55 (1 - v)) to the end (1, 1 - v), in plot proportions.
        const float sustainY = 22.0f + plotH * (0.2f + 0.55f * (1.0f - v));
        const float endY = 154.0f - plotH * v;
        const float t = 0.8f;
        // Linear between the corner at t 0.55 and the end at t 1: at t 0.8 the row is 84.7 + 3.3 x
        // 0.25 / 0.45 ≈ 86.53.
        const float expectedY = sustainY + (endY - sustainY) * (t - 0.55f) / 0.45f;
        const auto row = lineRow (image, juce::roundToInt (plotX + t * plotW), 22, 154, palette.thirdAccent);
        ASSERT_TRUE (row.has_value());
        EXPECT_NEAR (*row, expectedY, 1.0f);
        // Nothing close to the plain accent in that column, so the envelope line is not drawn in
        // the accent colour.
        EXPECT_FALSE (lineRow (image, juce::roundToInt (plotX + t * plotW), 22, 154, palette.accent).has_value());

        // The attack peak touches the top at (0.1 + 0.18 v) of the width.
        const auto peak = lineRow (image, juce::roundToInt (plotX + (0.1f + 0.18f * v) * plotW), 18, 154, palette.thirdAccent);
        ASSERT_TRUE (peak.has_value());
        EXPECT_NEAR (*peak, 22.5f, 1.5f);
    }
}

TEST (HintPanel, ThemeChangeRecoloursWithoutANewHint)
{
    HintPanel panel;
    panel.setSize (1464, 76);
    panel.setHint ("Octave", "Moves the oscillator in wide octave steps.", ControlVisualType::pitch, 0.5f);

    // Renders the same panel without a backdrop, so only the panel's own pixels decide the key
    // colours.
    auto render = [&panel]
    {
        juce::Image image (juce::Image::ARGB, 1464, 76, true);
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
        return image;
    };

    ThemeScope theme (false);
    const auto dark = render();
    // Switches the theme inside the scope without calling setHint, so the second render shows
    // whether painting reads the theme at paint time.
    lightThemeActive = true;
    const auto light = render();

    // The centre octave's first white key, in each theme's lit colours.
    const int x = juce::roundToInt (927.0f + 201.6f + 5.0f);
    EXPECT_COLOUR_NEAR (dark.getPixelAt (x, 46), keyGradient (0xff11435d, 0xff102544, 26.5f / 36.0f), 8);
    EXPECT_COLOUR_NEAR (light.getPixelAt (x, 46), keyGradient (0xffc8f4ff, 0xff77d9ff, 26.5f / 36.0f), 8);
    EXPECT_EQ (panel.getTitle(), "Octave");
}
