/*
 * Checks that CachedLayer paints a picture once and reuses it until the size, pixel scale or key
 * changes. Each test draws through render(), which scales a Graphics the way a window would.
 * Counting paint callbacks against getPaintCount() separates paints into the picture from straight
 * paints. The tests also hold cached pixels to a straight paint at whole and fractional scales,
 * and check that a backdrop makes the picture opaque and is painted again when the component's
 * place changes.
 */
#include "editor/CachedLayer.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Something to cache: a gradient and a translucent rounded rectangle.
void paintSample (juce::Graphics& g, int width, int height)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff102040), 0.0f, 0.0f, juce::Colour (0xffc0e0ff),
                                             (float) width, (float) height, false));
    g.fillRoundedRectangle (2.0f, 2.0f, (float) width - 4.0f, (float) height - 4.0f, 5.0f);
    g.setColour (juce::Colour (0x8040ff80));
    // The fractional position gives antialiased edges, so any resampling or shift of the picture
    // shows in the pixel comparison.
    g.fillRoundedRectangle (10.5f, 8.25f, 30.0f, 12.0f, 3.0f);
}

juce::Image render (float scale, const std::function<void (juce::Graphics&)>& paint)
{
    // The image is sized in device pixels for 80 by 50 logical units: at scale 1.5 it is 120 by
    // 75.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (80 * scale), juce::roundToInt (50 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    // Pixels are read over a's size only, so this bounds check is what makes images of different
    // sizes unequal.
    return a.getBounds() == b.getBounds();
}
} // namespace

TEST (CachedLayerTest, PaintsAgainOnlyWhenSizeScaleOrKeyChange)
{
    CachedLayer layer;
    int paints = 0;

    struct Step
    {
        const char* what;
        int width;
        float scale;
        CachedLayer::Key key;
        int paintsAfter;
    };

    // paintsAfter is the running total: widening from 60 to 70 gives 2, scale 2 gives 3, changing
    // the key's last field from 0 to 7 gives 4, and each repeat keeps the count.
    const Step steps[] = {
        { "first", 60, 1.0f, { 1, 0, 0, 0 }, 1 },
        { "again", 60, 1.0f, { 1, 0, 0, 0 }, 1 },
        { "wider", 70, 1.0f, { 1, 0, 0, 0 }, 2 },
        { "twice the pixels", 70, 2.0f, { 1, 0, 0, 0 }, 3 },
        { "another key", 70, 2.0f, { 1, 0, 0, 7 }, 4 },
        { "again", 70, 2.0f, { 1, 0, 0, 7 }, 4 },
    };

    for (const auto& step : steps)
    {
        render (step.scale, [&] (juce::Graphics& g)
        {
            layer.draw (g, {}, step.width, 40, step.key, [&] (juce::Graphics&) { ++paints; });
        });

        EXPECT_EQ (paints, step.paintsAfter) << step.what;
        // getPaintCount counts paints into the picture, so it equals the callback count while
        // every scale is whole.
        EXPECT_EQ (layer.getPaintCount(), step.paintsAfter) << step.what;
    }

    // Between whole pixel scales a picture would be resampled: the layer paints straight there.
    for (const float scale : { 1.25f, 1.5f, 0.5f })
        render (scale, [&] (juce::Graphics& g) { layer.draw (g, {}, 70, 40, { 1, 0, 0, 7 }, [&] (juce::Graphics&) { ++paints; }); });

    // Three straight paints at 1.25, 1.5 and 0.5 take the callbacks from 4 to 7, while the picture
    // count stays 4.
    EXPECT_EQ (paints, 7);
    EXPECT_EQ (layer.getPaintCount(), 4);

    // Switched off it paints straight every time, and keeps its picture for when it is on again.
    layer.setEnabled (false);

    for (int i = 0; i < 2; ++i)
        render (2.0f, [&] (juce::Graphics& g) { layer.draw (g, {}, 70, 40, { 1, 0, 0, 7 }, [&] (juce::Graphics&) { ++paints; }); });

    layer.setEnabled (true);
    render (2.0f, [&] (juce::Graphics& g) { layer.draw (g, {}, 70, 40, { 1, 0, 0, 7 }, [&] (juce::Graphics&) { ++paints; }); });
    // Two disabled draws add 2 to reach 9; the re-enabled draw at the same width, scale and key
    // reuses the kept picture, so neither count rises.
    EXPECT_EQ (paints, 9);
    EXPECT_EQ (layer.getPaintCount(), 4);
}

TEST (CachedLayerTest, GivesThePixelsOfPaintingStraightAtEveryScale)
{
    for (const float scale : { 1.0f, 2.0f, 3.0f, 1.5f, 0.5f })
    {
        const auto straight = render (scale, [] (juce::Graphics& g)
        {
            // The origin matches the layer's offset of 12, 6, so both images put the sample at the
            // same pixels.
            g.setOrigin (12, 6);
            paintSample (g, 60, 36);
        });

        CachedLayer layer;

        // Pass 0 paints the picture and pass 1 draws from it; both must match the straight image.
        for (int pass = 0; pass < 2; ++pass)
        {
            const auto cached = render (scale, [&layer] (juce::Graphics& g)
            {
                // An opacity left set by earlier drawing must not fade the picture.
                g.setColour (juce::Colour (0x20000000));
                layer.draw (g, { 12, 6 }, 60, 36, {}, [] (juce::Graphics& picture) { paintSample (picture, 60, 36); });
            });

            EXPECT_TRUE (samePixels (straight, cached)) << "scale " << scale << ", pass " << pass;
        }
    }
}

TEST (CachedLayerTest, PictureWithABackdropCoversEveryPixelAndFollowsItsPlace)
{
    juce::Component parent, child;
    parent.setSize (200, 100);
    parent.addChildComponent (child);
    child.setBounds (20, 10, 60, 40);

    CachedLayer layer;
    int backdrops = 0;
    layer.setBackdrop ([&] (juce::Graphics& g)
    {
        ++backdrops;
        g.fillAll (juce::Colour (0xff335577));
    });

    const auto drawChild = [&]
    {
        juce::Image image (juce::Image::ARGB, 60, 40, true);
        juce::Graphics g (image);
        layer.draw (g, child, {}, [] (juce::Graphics& picture)
        {
            picture.setColour (juce::Colour (0x80ffffff));
            picture.fillEllipse (0.0f, 0.0f, 60.0f, 40.0f);
        });
        return image;
    };

    const auto image = drawChild();
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xff335577)); // the corner, outside the ellipse
    EXPECT_EQ (image.getPixelAt (30, 20).getAlpha(), 255);
    // Half-white over the backdrop's red of 0x33 gives about 0x33 + 0xcc * 0x80 / 255, near 0x99,
    // which is above 0x90.
    EXPECT_GT (image.getPixelAt (30, 20).getRed(), 0x90);

    struct Move
    {
        const char* what;
        std::function<void()> apply;
        int backdropsAfter;
    };

    // backdropsAfter counts backdrop calls: an unchanged place reuses the picture, a move or a
    // parent resize paints the backdrop again, and removing the backdrop adds none.
    const Move moves[] = {
        { "unchanged", [] {}, 1 },
        { "moved", [&] { child.setTopLeftPosition (30, 10); }, 2 },
        { "parent resized", [&] { parent.setSize (220, 100); }, 3 },
        { "no backdrop", [&] { layer.setBackdrop (nullptr); }, 3 },
    };

    for (const auto& move : moves)
    {
        move.apply();
        drawChild();
        EXPECT_EQ (backdrops, move.backdropsAfter) << move.what;
    }

    // Every move except the unchanged one made a new picture, so the first draw plus three gives
    // 4.
    EXPECT_EQ (layer.getPaintCount(), 4);
    EXPECT_EQ (drawChild().getPixelAt (0, 0).getAlpha(), 0) << "without a backdrop the corners stay transparent";
}
