/*
 * Checks the embedded brand pictures, the high-quality downscaler and the two components that draw
 * them, each against fixed pixel expectations. PNG bytes are first parsed chunk by chunk and then
 * decoded through JUCE, and the decoded pictures are downscaled onto the theme backdrops to
 * measure contrast. Each component test paints into a fresh transparent canvas and reads back the
 * bounds and colours of what appeared. The components keep a resampled cache that the tests also
 * inspect directly. Theme-dependent tests run once per theme through a scope object that must
 * exist before the component is built.
 */
#include "editor/BrandTitleComponent.h"
#include "editor/CrispImageComponent.h"
#include "editor/EditorPalette.h"
#include "editor/ImageDownscaling.h"
#include "support/ComponentImage.h"

#include "SoniveraResources.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "support/ThemeScope.h"

namespace
{
// Ties the embedded bytes of one picture to the name used for the test instance and to the pixel
// size its PNG header must declare.
struct EmbeddedPicture
{
    const char* name;
    const char* data;
    int size;
    int width, height;
};

// The two logo variants share one size; the wordmark's 1076 x 282 is the aspect ratio behind every
// title size expected further down.
const EmbeddedPicture makerLogoLight { "makerLogoLight", SoniveraResources::makerLogoLight_png,
                                       SoniveraResources::makerLogoLight_pngSize, 1200, 360 };
const EmbeddedPicture makerLogoDark { "makerLogoDark", SoniveraResources::makerLogoDark_png,
                                      SoniveraResources::makerLogoDark_pngSize, 1200, 360 };
const EmbeddedPicture wordmarkPicture { "wordmarkPicture", SoniveraResources::wordmarkPicture_png,
                                        SoniveraResources::wordmarkPicture_pngSize, 1076, 282 };

// Decodes from memory with whatever format JUCE recognises in the bytes; an invalid image comes
// back if none does.
juce::Image decode (const EmbeddedPicture& picture)
{
    return juce::ImageFileFormat::loadFrom (picture.data, (size_t) picture.size);
}

// The backdrops against which contrast is measured: the first for the dark theme, the second for
// the light one.
const juce::Colour darkBackground (0xff0b1224), lightBackground (0xfff3f6fb);

juce::Image solidImage (int width, int height, juce::Colour colour)
{
    // Not cleared on creation, because the next line overwrites every pixel with the colour
    // anyway.
    juce::Image image (juce::Image::ARGB, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}

// Paints onto a transparent canvas of the component's size, so every pixel with alpha came from it.
template <typename PaintFunction>
juce::Image paintOnCanvas (juce::Component& component, PaintFunction&& paint)
{
    // Cleared to transparent so that any pixel with non-zero alpha afterwards can only come from
    // the paint call.
    juce::Image canvas (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (canvas);
    paint (g);
    return canvas;
}

// Bounds of the pixels that satisfy the test; empty when none does.
template <typename PixelTest>
juce::Rectangle<int> boundsWhere (const juce::Image& image, PixelTest&& test)
{
    // Starts from an inverted box, so the first matching pixel sets all four edges and right
    // staying at -1 means nothing matched.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (test (image.getPixelAt (x, y)))
            {
                left = juce::jmin (left, x);
                top = juce::jmin (top, y);
                right = juce::jmax (right, x);
                bottom = juce::jmax (bottom, y);
            }

    // Edges are inclusive while scanning, hence the +1: a single match at (3, 5) gives the
    // rectangle (3, 5, 1, 1).
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    return boundsWhere (image, [] (juce::Colour c) { return c.getAlpha() > 0; });
}

// Sum of per-channel absolute differences, ignoring alpha: pure red against pure black gives 255,
// and identical colours give 0.
int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
         + std::abs (a.getBlue() - b.getBlue());
}

// Relative luminance and contrast ratio as the web's accessibility guidelines define them; 3:1 is
// their floor for large text.
float relativeLuminance (juce::Colour c)
{
    // Turns an 8-bit sRGB channel into linear light, with a straight segment near black and a 2.4
    // power curve above it.
    const auto linear = [] (juce::uint8 channel)
    {
        const float v = (float) channel / 255.0f;
        return v <= 0.04045f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f);
    };

    return 0.2126f * linear (c.getRed()) + 0.7152f * linear (c.getGreen()) + 0.0722f * linear (c.getBlue());
}

float contrastRatio (juce::Colour a, juce::Colour b)
{
    // The lighter colour always goes on top, so the ratio is at least 1; white on black gives 1.05
    // / 0.05 = 21.
    const float la = relativeLuminance (a), lb = relativeLuminance (b);
    return (juce::jmax (la, lb) + 0.05f) / (juce::jmin (la, lb) + 0.05f);
}

//==============================================================================
// The PNG files themselves: 8-byte signature, then chunks of length, type, data and CRC.
struct PngChunk
{
    std::string type;
    const juce::uint8* data;
    juce::uint32 length;
    bool crcMatches;
};

// Returns the chunks in file order, and sets bytesRead to the offset where parsing stopped, which
// equals the file size only when every byte belonged to a complete chunk and IEND came last.
std::vector<PngChunk> readChunks (const EmbeddedPicture& picture, size_t& bytesRead)
{
    static const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    const auto* bytes = reinterpret_cast<const juce::uint8*> (picture.data);
    const auto size = (size_t) picture.size;
    std::vector<PngChunk> chunks;
    bytesRead = 0;

    // A short file or a wrong signature yields no chunks and leaves bytesRead at 0.
    if (size < 8 || std::memcmp (bytes, signature, 8) != 0)
        return chunks;

    size_t offset = 8;

    // Every chunk carries 12 bytes besides its data: 4 of length, 4 of type and 4 of CRC.
    while (offset + 12 <= size)
    {
        const auto length = juce::ByteOrder::bigEndianInt (bytes + offset);

        // A chunk whose declared data runs past the end stops the parse, leaving the offset at
        // that chunk's start.
        if (offset + 12 + length > size)
            break;

        const auto* typeAndData = bytes + offset + 4;
        const auto storedCrc = juce::ByteOrder::bigEndianInt (typeAndData + 4 + length);
        // The CRC covers the type and the data but not the length field, as the PNG format defines
        // it.
        const auto crc = (juce::uint32) crc32 (0, typeAndData, (uInt) (4 + length));
        chunks.push_back ({ std::string (reinterpret_cast<const char*> (typeAndData), 4), typeAndData + 4, length,
                            crc == storedCrc });
        // Data and the type's four characters are referenced by pointer into the embedded bytes,
        // not copied.
        offset += 12 + length;

        // Anything after IEND stays unread, which makes bytesRead smaller than the size and fails
        // the trailing-bytes check.
        if (chunks.back().type == "IEND")
            break;
    }

    bytesRead = offset;
    return chunks;
}

// Share of the pixels that, once the picture is downscaled to the size the editor draws and laid
// on the backdrop, reach 3:1 contrast with the backdrop: legible strokes, not a smudge.
float strongContrastShare (const juce::Image& picture, int width, int height, juce::Colour backdrop)
{
    // Uses the same downscaler the editor uses, so the measurement reflects what is actually
    // drawn.
    const auto small = downscaleHighQuality (picture, width, height);
    // An RGB canvas has no alpha, so every pixel is the picture blended over the backdrop; pixels
    // showing only backdrop give a ratio of 1 and never count.
    juce::Image composed (juce::Image::RGB, width, height, false);
    {
        juce::Graphics g (composed);
        g.fillAll (backdrop);
        g.drawImageAt (small, 0, 0);
    }

    int strong = 0;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (contrastRatio (composed.getPixelAt (x, y), backdrop) >= 3.0f)
                ++strong;

    // At 80 x 24 there are 1920 pixels, so the 0.15 threshold used below needs more than 288
    // strong ones.
    return (float) strong / (float) (width * height);
}
} // namespace

// Each test in this suite runs once per picture listed in the instantiation below.
class EmbeddedPictures : public testing::TestWithParam<EmbeddedPicture>
{
};

TEST_P (EmbeddedPictures, AreEightBitRgbaPngsWithOnlyTheCoreChunks)
{
    const auto& picture = GetParam();
    size_t bytesRead = 0;
    const auto chunks = readChunks (picture, bytesRead);

    // IHDR, at least one IDAT and IEND are the fewest chunks a valid PNG can have.
    ASSERT_GE (chunks.size(), 3u);
    EXPECT_EQ (bytesRead, (size_t) picture.size) << "bytes after IEND or a broken chunk";
    EXPECT_EQ (chunks.front().type, "IHDR");
    EXPECT_EQ (chunks.back().type, "IEND");
    EXPECT_EQ (chunks.back().length, 0u);

    // Everything between the first and last chunk must be image data, which rules out ancillary
    // chunks such as text or colour profiles.
    for (size_t i = 1; i + 1 < chunks.size(); ++i)
        EXPECT_EQ (chunks[i].type, "IDAT") << "chunk " << i;

    for (const auto& chunk : chunks)
        EXPECT_TRUE (chunk.crcMatches) << chunk.type;

    const auto& header = chunks.front();
    // IHDR is always 13 bytes: width and height as big-endian 32-bit values, then the five single
    // bytes checked below.
    ASSERT_EQ (header.length, 13u);
    EXPECT_EQ ((int) juce::ByteOrder::bigEndianInt (header.data), picture.width);
    EXPECT_EQ ((int) juce::ByteOrder::bigEndianInt (header.data + 4), picture.height);
    EXPECT_EQ (header.data[8], 8) << "bit depth";
    EXPECT_EQ (header.data[9], 6) << "colour type RGBA";
    EXPECT_EQ (header.data[10], 0) << "compression";
    EXPECT_EQ (header.data[11], 0) << "filter method";
    EXPECT_EQ (header.data[12], 0) << "interlace";
}

TEST_P (EmbeddedPictures, DecodeFromTheirBytesWithTransparentCorners)
{
    const auto& picture = GetParam();
    const auto image = decode (picture);

    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), picture.width);
    EXPECT_EQ (image.getHeight(), picture.height);
    EXPECT_TRUE (image.hasAlphaChannel());

    // Drawn on a transparent background so they sit on either theme's backdrop.
    const int right = picture.width - 1, bottom = picture.height - 1;

    // Only the four corner pixels are sampled, as a sign that the background was left transparent.
    for (const auto corner : { juce::Point<int> (0, 0), { right, 0 }, { 0, bottom }, { right, bottom } })
        EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();
}

// The third argument names each instance after the picture, so failures report which file broke.
INSTANTIATE_TEST_SUITE_P (BrandPictures, EmbeddedPictures,
                          testing::Values (makerLogoLight, makerLogoDark, wordmarkPicture),
                          [] (const auto& test) { return std::string (test.param.name); });

TEST (BrandArtwork, EachLogoStandsOutOnItsOwnThemeAndTheWordmarkOnBoth)
{
    const auto light = decode (makerLogoLight), dark = decode (makerLogoDark), wordmark = decode (wordmarkPicture);

    // 80 x 24 is the size the logos are drawn at in the footer, as the crisp-image tests below
    // also expect.
    const float lightOnLight = strongContrastShare (light, 80, 24, lightBackground);
    const float darkOnDark = strongContrastShare (dark, 80, 24, darkBackground);
    EXPECT_GT (lightOnLight, 0.15f);
    EXPECT_GT (darkOnDark, 0.15f);

    // The wrong variant loses its lettering: the two logos are not interchangeable.
    EXPECT_GT (lightOnLight, 2.0f * strongContrastShare (dark, 80, 24, lightBackground));
    // Requiring more than twice the wrong variant's share means the right variant must be clearly
    // better, not merely slightly.
    EXPECT_GT (darkOnDark, 2.0f * strongContrastShare (light, 80, 24, darkBackground));

    // 255 x 67 is the wordmark size at the editor's default title height, the same as the cache
    // size expected in the title tests.
    EXPECT_GT (strongContrastShare (wordmark, 255, 67, darkBackground), 0.15f);
    EXPECT_GT (strongContrastShare (wordmark, 255, 67, lightBackground), 0.15f);
}

//==============================================================================
struct DownscalePlan
{
    // The expected list holds the size after each step, ending with the target itself.
    int sourceWidth, sourceHeight, targetWidth, targetHeight;
    std::vector<juce::Rectangle<int>> steps;
};

TEST (DownscaleHighQuality, HalvesWhileTwiceTheTargetThenResamplesOnce)
{
    using R = juce::Rectangle<int>;
    // The first plan halves 1200 to 600, 300 and 150 while the size stays at least twice the 80
    // target, then resamples once; 141 halves to 70 because halving rounds down. Zero or negative
    // targets give no steps at all.
    const std::vector<DownscalePlan> plans {
        { 1200, 360, 80, 24, { R (600, 180), R (300, 90), R (150, 45), R (80, 24) } },
        { 1076, 282, 255, 67, { R (538, 141), R (269, 70), R (255, 67) } },
        { 100, 50, 50, 50, { R (50, 50) } },      // twice as wide but not twice as high
        { 40, 30, 120, 90, { R (120, 90) } },     // a larger target is one direct upscale
        { 1000, 1000, 0, 10, {} },
        { 1000, 1000, 10, -1, {} },
    };

    // Steps are compared as a whole vector, so an extra or missing intermediate step fails as well
    // as a wrong size.
    for (const auto& plan : plans)
        EXPECT_EQ (planDownscaleSteps (plan.sourceWidth, plan.sourceHeight, plan.targetWidth, plan.targetHeight),
                   plan.steps)
            << plan.sourceWidth << "x" << plan.sourceHeight << " to " << plan.targetWidth << "x" << plan.targetHeight;
}

TEST (DownscaleHighQuality, GivesTheExactTargetSize)
{
    const auto source = solidImage (1200, 360, juce::Colours::orange);

    // Covers a downscale with uneven ratios, an upscale larger than the source and the degenerate
    // 1 x 1 target.
    for (const auto target : { juce::Point<int> (80, 24), { 255, 67 }, { 599, 7 }, { 1500, 400 }, { 1, 1 } })
    {
        const auto result = downscaleHighQuality (source, target.x, target.y);
        EXPECT_EQ (result.getWidth(), target.x);
        EXPECT_EQ (result.getHeight(), target.y);
        const auto centre = result.getPixelAt (result.getWidth() / 2, result.getHeight() / 2);
        // Only the centre is checked, where a solid source leaves no edge blending; small
        // tolerances allow for resampling rounding.
        EXPECT_LT (colourDistance (centre, juce::Colours::orange), 6) << centre.toDisplayString (true);
        EXPECT_GE (centre.getAlpha(), 245);
    }
}

TEST (DownscaleHighQuality, NullSourceOrNonPositiveTargetGivesTheSourceItself)
{
    // A null source passes straight through as null.
    EXPECT_TRUE (downscaleHighQuality (juce::Image(), 80, 24).isNull());

    const auto source = solidImage (120, 36, juce::Colours::teal);

    for (const auto target : { juce::Point<int> (0, 24), { 80, 0 }, { -5, 24 }, { 80, -1 }, { 0, 0 } })
    {
        const auto result = downscaleHighQuality (source, target.x, target.y);
        // JUCE image equality compares the shared pixel data, so this requires the very source
        // image back rather than an equal copy.
        EXPECT_TRUE (result == source) << "not the same pixels for " << target.toString();
    }
}

TEST (DownscaleHighQuality, AveragesFineDetailInsteadOfSkippingIt)
{
    // One-pixel black and white columns: every output pixel covers 15 of them and must come out
    // mid grey. A single resample would pick a few columns and give stripes.
    juce::Image stripes (juce::Image::ARGB, 1200, 360, false);

    // Even columns are black and odd ones white, so any window of columns averages close to mid
    // grey.
    for (int x = 0; x < stripes.getWidth(); ++x)
        stripes.clear ({ x, 0, 1, stripes.getHeight() }, x % 2 == 0 ? juce::Colours::black : juce::Colours::white);

    // 1200 / 80 = 15 source columns per output pixel: 8 of one colour and 7 of the other, about
    // 128 ± 9 once averaged.
    const auto small = downscaleHighQuality (stripes, 80, 24);
    int largestDeviation = 0, lowestAlpha = 255;

    for (int y = 0; y < small.getHeight(); ++y)
        for (int x = 0; x < small.getWidth(); ++x)
        {
            const auto pixel = small.getPixelAt (x, y);
            // Only red is measured, because black and white have equal channels and grey averaging
            // keeps them equal.
            largestDeviation = juce::jmax (largestDeviation, std::abs ((int) pixel.getRed() - 128));
            lowestAlpha = juce::jmin (lowestAlpha, (int) pixel.getAlpha());
        }

    // 24 allows for the 8-against-7 imbalance plus resampling error, while a result with stripes
    // would stray close to 0 or 255.
    EXPECT_LE (largestDeviation, 24);
    EXPECT_GE (lowestAlpha, 245);
}

//==============================================================================
class BrandTitleTest : public testing::TestWithParam<bool>
{
protected:
    // Declared before the component so the theme chosen by the parameter, true for light, is
    // already in force when the title is constructed.
    ThemeScope theme { GetParam() };
    BrandTitleComponent title;
    const juce::Colour markColour { 0xff20c040 };
    // A solid picture with the wordmark's own size, so every drawn pixel of it can be recognised
    // by colour and the aspect ratio matches the real one.
    const juce::Image mark = solidImage (1076, 282, markColour);

    // Paints through the entry point that takes the wordmark as an argument, so each test can pass
    // its own picture or a null one.
    juce::Image paintWith (const juce::Image& wordmark)
    {
        return paintOnCanvas (title, [&] (juce::Graphics& g) { title.paintWithWordmark (g, wordmark); });
    }

    // JUCE's resampling loses a few steps of alpha on the way down.
    bool isMark (juce::Colour c) const { return c.getAlpha() >= 240 && colourDistance (c, markColour) < 12; }
};

TEST_P (BrandTitleTest, DrawsTheWordmarkLeftAlignedInTheUpperPartAndTheSubtitleBelow)
{
    // At 108 px high the expected numbers fit an upper part of 0.62 × 108 = 66.96 px: the wordmark
    // comes out 66.96 × 1076 / 282 ≈ 255 px wide and 67 px high.
    title.setSize (632, 108);
    const auto image = paintWith (mark);

    // The whole solid mark, and nothing else in its colour, must lie exactly in the top-left 255 x
    // 67.
    EXPECT_EQ (boundsWhere (image, [&] (juce::Colour c) { return isMark (c); }), juce::Rectangle<int> (0, 0, 255, 67));
    EXPECT_EQ (title.getCachedWordmark().getBounds(), juce::Rectangle<int> (0, 0, 255, 67));

    // Everything else is the subtitle: inside (0, 67, 632, 41), in the dimmed text colour.
    const auto palette = getEditorPalette();
    int maximumAlpha = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            // Transparent pixels and those in the wordmark's box are skipped, leaving only the
            // subtitle's ink.
            if (pixel.getAlpha() == 0 || (x < 255 && y < 67))
                continue;

            // Any ink outside the wordmark box that sits above the subtitle line is a fault, and
            // stops the test at the first one.
            ASSERT_GE (y, 67) << x;
            maximumAlpha = juce::jmax (maximumAlpha, (int) pixel.getAlpha());

            // The colour is checked only when a pixel reaches a new running maximum above 150, so
            // faint antialiased edges never count.
            if (pixel.getAlpha() == maximumAlpha && maximumAlpha > 150)
            {
                EXPECT_LT (colourDistance (pixel, palette.dimText), 12) << pixel.toDisplayString (true);
            }
        }

    // The expected alphas follow from 0.72 × 255 ≈ 184 and 0.92 × 255 ≈ 235, with 2 steps of
    // tolerance.
    EXPECT_NEAR (maximumAlpha, GetParam() ? 184 : 235, 2); // alpha 0.72 light, 0.92 dark

    // Bounds taken inside the clipped strip are moved back into canvas coordinates.
    const auto subtitle = inkBounds (image.getClippedImage ({ 0, 67, 632, 41 })).translated (0, 67);
    EXPECT_LE (subtitle.getX(), 2);
    EXPECT_GT (subtitle.getWidth(), 120);
    // The subtitle's ink must sit roughly in the middle of the 41 px strip below the wordmark.
    EXPECT_NEAR (subtitle.getCentreY(), 67 + 41 / 2, 3);
}

TEST_P (BrandTitleTest, FortyPixelsHighIsAllWordmarkWithNoSubtitle)
{
    // At this height the whole height goes to the wordmark: 40 × 1076 / 282 ≈ 153 px wide.
    title.setSize (632, 40);
    const auto image = paintWith (mark);

    // lh = 40: 153 x 40 from the top left, and no pixel outside it.
    EXPECT_EQ (boundsWhere (image, [&] (juce::Colour c) { return isMark (c); }), juce::Rectangle<int> (0, 0, 153, 40));
    // Any ink at all outside the wordmark box would be a subtitle, which this height must not
    // draw.
    EXPECT_EQ (inkBounds (image), juce::Rectangle<int> (0, 0, 153, 40));
}

TEST_P (BrandTitleTest, CentresAShortWordmarkVerticallyAndNeverExceedsTheWidth)
{
    // 200 px wide: the wordmark is narrowed to the width and centred in the 66.96 px upper part.
    title.setSize (200, 108);
    auto image = paintWith (mark);
    // 200 × 282 / 1076 ≈ 52 px high, placed (66.96 − 52) / 2 ≈ 7 px down.
    EXPECT_EQ (boundsWhere (image, [&] (juce::Colour c) { return isMark (c); }), juce::Rectangle<int> (0, 7, 200, 52));
}

TEST_P (BrandTitleTest, RebuildsItsCacheOnlyWhenTheDrawnSizeChanges)
{
    title.setSize (632, 108);
    // The first paint builds the cache; its copy shares pixel data, so later equality means the
    // same cache was kept.
    paintWith (mark);
    const auto first = title.getCachedWordmark();

    paintWith (mark);
    // Flips the global theme flag between paints to show the cache depends on the drawn size only.
    lightThemeActive = ! lightThemeActive;
    paintWith (mark);
    EXPECT_TRUE (title.getCachedWordmark() == first) << "repaint or theme change resampled again";

    // 120 × 0.62 = 74.4 px high gives 74.4 × 1076 / 282 ≈ 284 px wide.
    title.setSize (632, 120); // another height: lh = 74.4, 284 x 74
    paintWith (mark);
    EXPECT_FALSE (title.getCachedWordmark() == first);
    EXPECT_EQ (title.getCachedWordmark().getBounds(), juce::Rectangle<int> (0, 0, 284, 74));
}

TEST_P (BrandTitleTest, WithoutAWordmarkWritesTheNameAsGradientText)
{
    title.setSize (632, 108);
    // A null wordmark forces the text fallback and leaves the cache null.
    const auto image = paintWith (juce::Image());
    const auto palette = getEditorPalette();
    const bool light = GetParam();

    EXPECT_TRUE (title.getCachedWordmark().isNull());

    // The name sits in the upper part from the left edge; the subtitle still follows below.
    const auto upper = inkBounds (image.getClippedImage ({ 0, 0, 632, 67 }));
    ASSERT_FALSE (upper.isEmpty()) << "no fallback text drawn";
    EXPECT_LE (upper.getX(), 6);
    EXPECT_GT (upper.getWidth(), 150);
    EXPECT_LT (upper.getRight(), 400);
    EXPECT_FALSE (inkBounds (image.getClippedImage ({ 0, 67, 632, 41 })).isEmpty());

    // The face starts in the accent colour at the left...
    const auto isFace = [] (juce::Colour c) { return c.getAlpha() == 255; };
    // Only fully opaque pixels count as the text face; the shadow and antialiased edges have lower
    // alpha.
    const auto face = boundsWhere (image, isFace);
    ASSERT_FALSE (face.isEmpty());
    // 67 / 2 is integer division, 33, compared with 4 px of tolerance.
    EXPECT_NEAR (face.getCentreY(), 67 / 2, 4) << "not centred in the upper part: " << face.toString();
    int bestDistance = 1000;

    // Searches the face's leftmost 4 columns for the pixel closest to the accent, since glyph gaps
    // leave some columns sparse.
    for (int y = face.getY(); y < face.getBottom(); ++y)
        for (int x = face.getX(); x < face.getX() + 4; ++x)
            if (isFace (image.getPixelAt (x, y)))
                bestDistance = juce::jmin (bestDistance, colourDistance (image.getPixelAt (x, y), palette.accent));

    EXPECT_LT (bestDistance, 40);

    // ...and moves toward white (dark theme) or slate grey (light) further right.
    const juce::Colour middle (light ? 0xff4b5360 : 0xffffffff);
    // Same search over the face's rightmost 6 columns, this time against the colour the gradient
    // heads toward.
    int rightDistance = 1000;

    for (int y = face.getY(); y < face.getBottom(); ++y)
        for (int x = face.getRight() - 6; x < face.getRight(); ++x)
            if (isFace (image.getPixelAt (x, y)))
                rightDistance = juce::jmin (rightDistance, colourDistance (image.getPixelAt (x, y), middle));

    // Half the accent-to-target distance is the bar, so the right end must have moved at least
    // halfway from the accent.
    EXPECT_LT (rightDistance, colourDistance (palette.accent, middle) / 2);

    // The shadow, 2 px right and 3 px down: black at alpha 0x99 dark, white at 0x55 light.
    const juce::Colour shadow (light ? 0x55ffffff : 0x99000000);
    // Matches the shadow by its exact alpha as well as its colour, which keeps the face and its
    // antialiasing out.
    const auto shadowBounds = boundsWhere (image, [&] (juce::Colour c) {
        return c.getAlpha() == shadow.getAlpha() && colourDistance (c, shadow) < 6;
    });
    ASSERT_FALSE (shadowBounds.isEmpty()) << "no shadow";
    // A shadow offset to the right starts to the right of the text's leftmost ink.
    EXPECT_GE (shadowBounds.getX(), upper.getX() + 1);
    // The shadow's offset of 3 px down shows as a bottom edge at least 2 px below the face.
    EXPECT_GE (shadowBounds.getBottom(), face.getBottom() + 2);
}

// Names the two instances after the theme each parameter value selects.
INSTANTIATE_TEST_SUITE_P (Themes, BrandTitleTest, testing::Bool(),
                          [] (const auto& test) { return std::string (test.param ? "Light" : "Dark"); });

TEST (BrandTitle, PaintsTheEmbeddedWordmarkAtTheEditorsSize)
{
    // Uses the component's own paint, so the wordmark it draws is the embedded one rather than a
    // test picture.
    ThemeScope theme (false);
    BrandTitleComponent title;
    title.setSize (632, 108);
    const auto image = paintOnCanvas (title, [&] (juce::Graphics& g) { title.paint (g); });

    // The same 255 x 67 cache as with the solid test mark, since the embedded picture has that
    // mark's size.
    ASSERT_EQ (title.getCachedWordmark().getBounds(), juce::Rectangle<int> (0, 0, 255, 67));

    // The picture's own strokes, within its 255 x 67 and clearly there.
    const auto upperInk = inkBounds (image.getClippedImage ({ 0, 0, 632, 67 }));
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 255, 67).contains (upperInk)) << upperInk.toString();
    EXPECT_GT (upperInk.getWidth(), 200);

    int solid = 0;

    for (int y = 0; y < 67; ++y)
        for (int x = 0; x < 255; ++x)
            solid += image.getPixelAt (x, y).getAlpha() > 200 ? 1 : 0;

    // More than a sixth of the box must be nearly opaque, so the strokes are clearly visible
    // rather than faint.
    EXPECT_GT (solid, 255 * 67 / 6);

    // A second brand title uses the same decoded picture and makes its own cache.
    BrandTitleComponent second;
    second.setSize (632, 108);
    const auto secondImage = paintOnCanvas (second, [&] (juce::Graphics& g) { second.paint (g); });
    // The caches are distinct images even though the pixels below match.
    EXPECT_FALSE (second.getCachedWordmark() == title.getCachedWordmark());

    // Sampling every third pixel keeps the comparison short while still covering the whole
    // wordmark box.
    for (int y = 0; y < 67; y += 3)
        for (int x = 0; x < 255; x += 3)
            ASSERT_EQ (secondImage.getPixelAt (x, y), image.getPixelAt (x, y)) << x << "," << y;
}

//==============================================================================
struct CrispCase
{
    // Picture size, component size and the rectangle the picture is expected to occupy.
    int imageWidth, imageHeight, width, height;
    juce::Rectangle<int> drawn;
};

TEST (CrispImage, FitsCentresAndNeverEnlargesThePicture)
{
    // Fitting keeps the aspect ratio with a scale of at most 1, then centres: 1200 x 360 in 132 x
    // 24 scales by 24 / 360 to 80 x 24, placed at (132 − 80) / 2 = 26.
    const std::vector<CrispCase> cases {
        { 1200, 360, 132, 24, { 26, 0, 80, 24 } },  // the maker logo in the footer
        { 50, 20, 200, 100, { 75, 40, 50, 20 } },   // roomier than the picture: its own size
        { 400, 100, 100, 100, { 0, 37, 100, 25 } }, // narrow: width-limited
        { 2, 10, 20, 8, { 9, 0, 2, 8 } },           // rounding would overshoot the height: full height
        { 300, 300, 64, 64, { 0, 0, 64, 64 } },
    };
    const juce::Colour colour (0xffd04080);

    for (const auto& c : cases)
    {
        CrispImageComponent component;
        component.setSize (c.width, c.height);
        // The picture and its cache are public members set directly here, with no setter involved.
        component.image = solidImage (c.imageWidth, c.imageHeight, colour);
        // Unlike the title tests, paintToImage paints through the component's own paint method.
        const auto image = paintToImage (component);

        EXPECT_EQ (inkBounds (image), c.drawn) << c.imageWidth << "x" << c.imageHeight << " in " << c.width << "x" << c.height;
        // The cache holds the picture already resampled to the drawn size, so its bounds are the
        // drawn rectangle moved to the origin.
        EXPECT_EQ (component.cached.getBounds(), c.drawn.withZeroOrigin());
        const auto centre = image.getPixelAt (c.drawn.getCentreX(), c.drawn.getCentreY());
        EXPECT_LT (colourDistance (centre, colour), 6) << centre.toDisplayString (true);
        EXPECT_GE (centre.getAlpha(), 245);
    }
}

TEST (CrispImage, DrawsNothingWithoutAPictureAndLeavesTheCacheAlone)
{
    CrispImageComponent component;
    component.setSize (132, 24);
    const auto stale = solidImage (10, 10, juce::Colours::red);
    // A stale cache is planted to show that painting without a picture neither draws it nor
    // replaces it.
    component.cached = stale;

    EXPECT_TRUE (inkBounds (paintToImage (component)).isEmpty());
    EXPECT_TRUE (component.cached == stale);
}

TEST (CrispImage, ResamplesOnlyForANewSizeOrANewPicture)
{
    CrispImageComponent component;
    component.setSize (132, 24);
    component.image = solidImage (1200, 360, juce::Colours::orange);

    // First paint builds the cache; the second must reuse it.
    paintToImage (component);
    const auto first = component.cached;
    paintToImage (component);
    EXPECT_TRUE (component.cached == first) << "a repaint at the same size resampled again";

    // At 66 wide the width limits the scale to 66 / 1200, and 360 × 66 / 1200 = 19.8 rounds to 20
    // px high.
    component.setSize (66, 24);
    paintToImage (component);
    EXPECT_FALSE (component.cached == first);
    EXPECT_EQ (component.cached.getBounds(), juce::Rectangle<int> (0, 0, 66, 20));

    // The owner's way to show another picture: assign it and drop the cache.
    component.image = solidImage (1200, 360, juce::Colours::blue);
    // Assigning a new picture alone does not invalidate the cache; it has to be cleared as well,
    // or the old resample would be shown.
    component.cached = {};
    const auto image = paintToImage (component);
    EXPECT_LT (colourDistance (image.getPixelAt (33, 12), juce::Colours::blue), 6);
}

TEST (CrispImage, ShowsTheMakerLogoSharplyInTheFooter)
{
    // Both logo variants must fit the same footer slot.
    for (const bool light : { false, true })
    {
        CrispImageComponent component;
        component.setSize (132, 24);
        component.setTooltip ("Orvel Audio Labs");
        component.image = decode (light ? makerLogoLight : makerLogoDark);
        const auto image = paintToImage (component);

        // Same fit as the first crisp case: 80 x 24 at x = 26 in a 132 x 24 component.
        ASSERT_EQ (component.cached.getBounds(), juce::Rectangle<int> (0, 0, 80, 24));
        const auto ink = inkBounds (image);
        // Ink may be narrower than the slot where the logo's edges are transparent, but it must
        // still span most of it, from x ≤ 28 to at least 100.
        EXPECT_TRUE (juce::Rectangle<int> (26, 0, 80, 24).contains (ink)) << ink.toString();
        EXPECT_LE (ink.getX(), 28);
        EXPECT_GE (ink.getRight(), 100);
        EXPECT_EQ (component.getTooltip(), "Orvel Audio Labs");
    }
}
