// Renders the editor's three pictures from vector shapes and the DejaVu fonts:
//   makerLogoLight.png, makerLogoDark.png  1200 x 360  maker logo for the light and the dark theme
//   wordmarkPicture.png                    1076 x 282  product wordmark, shared by both themes
// Each is written as an 8-bit RGBA PNG that holds only IHDR, IDAT and IEND chunks.
//
// Usage: SoniveraArtwork <output folder> [<DejaVu font folder>]

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>
#include <stdexcept>

namespace
{
constexpr int logoWidth = 1200, logoHeight = 360;
constexpr int wordmarkWidth = 1076, wordmarkHeight = 282;

struct LogoColours
{
    juce::Colour ringStart, ringMiddle, ringEnd;
    juce::Colour wave;
    juce::Colour name;
    juce::Colour subline;
};

// The dark-theme logo sits on about ff0b1224, the light one on about fff3f6fb: the ring keeps the
// palette's accents, the lettering flips between near-white and deep slate.
const LogoColours darkLogo { juce::Colour (0xff2fc7ff), juce::Colour (0xff7864ff), juce::Colour (0xffff4fd8),
                             juce::Colour (0xfff2fbff), juce::Colour (0xfff2fbff), juce::Colour (0xff8ad9ff) };
const LogoColours lightLogo { juce::Colour (0xff0a9fe6), juce::Colour (0xff5a46f0), juce::Colour (0xffe0369f),
                              juce::Colour (0xff172033), juce::Colour (0xff172033), juce::Colour (0xff1f6fa8) };

// The wordmark is seen on both backgrounds, so its colours are mid-tones that hold contrast on
// either: deep cyan, the second accent's violet, a deep magenta, and the hot accent for the dot.
const juce::Colour wordStart (0xff0b8fdc), wordMiddle (0xff7864ff), wordEnd (0xffe838c0);
const juce::Colour dotColour (0xffff4fd8);

struct Fonts
{
    juce::Typeface::Ptr bold;
    juce::Typeface::Ptr condensedBold;
};

juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.getSize() == 0)
        throw std::runtime_error ("cannot read " + file.getFullPathName().toStdString());

    auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());

    if (typeface == nullptr)
        throw std::runtime_error ("cannot load " + file.getFullPathName().toStdString());

    return typeface;
}

// One line of text at a working size; tracking is extra space between glyphs as a fraction of
// the font height.
juce::GlyphArrangement textGlyphs (juce::Typeface::Ptr typeface, const juce::String& text, float tracking)
{
    const float height = 200.0f;
    juce::Font font (typeface);
    font.setHeight (height);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    for (int i = 1; i < glyphs.getNumGlyphs(); ++i)
        glyphs.getGlyph (i).moveBy (tracking * height * (float) i, 0.0f);

    return glyphs;
}

juce::Path textOutline (juce::Typeface::Ptr typeface, const juce::String& text, float tracking)
{
    juce::Path outline;
    textGlyphs (typeface, text, tracking).createPath (outline);
    return outline;
}

// Scales and moves the outline so that its ink has the given height with its top-left at (x, y).
juce::Path placeByHeight (juce::Path outline, float x, float y, float inkHeight)
{
    const auto bounds = outline.getBounds();
    const float scale = inkHeight / bounds.getHeight();
    outline.applyTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getY())
                                .scaled (scale)
                                .translated (x, y));
    return outline;
}

juce::Path sineStroke (float x0, float x1, float centreY, float amplitude, float cycles, float thickness)
{
    juce::Path wave;
    constexpr int points = 240;

    for (int i = 0; i <= points; ++i)
    {
        const float t = (float) i / (float) points;
        const float x = x0 + (x1 - x0) * t;
        const float y = centreY - amplitude * std::sin (juce::MathConstants<float>::twoPi * cycles * t);
        i == 0 ? wave.startNewSubPath (x, y) : wave.lineTo (x, y);
    }

    juce::Path stroke;
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stroke, wave);
    return stroke;
}

juce::Image renderMakerLogo (const Fonts& fonts, const LogoColours& colours)
{
    juce::Image image (juce::Image::ARGB, logoWidth, logoHeight, true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // The mark: an oscillator ring (the O of the name) with one sine cycle through it. Ring stroke
    // and wave are thick enough to stay about 2.5 and 2 px wide in the 24 px high footer.
    const juce::Point<float> centre (176.0f, 180.0f);
    const float ringRadius = 136.0f, ringThickness = 42.0f;

    juce::ColourGradient ringFill (colours.ringStart, centre.x - ringRadius, centre.y - ringRadius,
                                   colours.ringEnd, centre.x + ringRadius, centre.y + ringRadius, false);
    ringFill.addColour (0.55, colours.ringMiddle);
    g.setGradientFill (ringFill);
    g.drawEllipse (centre.x - ringRadius, centre.y - ringRadius, 2.0f * ringRadius, 2.0f * ringRadius, ringThickness);

    g.setColour (colours.wave);
    g.fillPath (sineStroke (centre.x - 88.0f, centre.x + 88.0f, centre.y, 50.0f, 1.0f, 30.0f));

    // The lettering: ORVEL large, AUDIO LABS below it, tracked out to the same width.
    const float textX = 372.0f, textRight = 1184.0f;
    const float nameHeight = 150.0f, sublineHeight = 76.0f, gap = 40.0f;
    const float top = 0.5f * ((float) logoHeight - (nameHeight + gap + sublineHeight));

    auto name = placeByHeight (textOutline (fonts.bold, "ORVEL", 0.06f), textX, top, nameHeight);

    if (name.getBounds().getRight() > textRight)
        throw std::runtime_error ("the name is wider than the logo");

    const float nameWidth = name.getBounds().getWidth();

    // Tracking that makes the subline as wide as the name: its width grows linearly with tracking.
    const juce::String subline ("AUDIO LABS");
    const auto narrow = placeByHeight (textOutline (fonts.condensedBold, subline, 0.0f), 0.0f, 0.0f, sublineHeight);
    const auto wide = placeByHeight (textOutline (fonts.condensedBold, subline, 0.2f), 0.0f, 0.0f, sublineHeight);
    const float widthPerTracking = (wide.getBounds().getWidth() - narrow.getBounds().getWidth()) / 0.2f;
    const float tracking = (nameWidth - narrow.getBounds().getWidth()) / widthPerTracking;

    if (tracking < 0.0f)
        throw std::runtime_error ("the subline is wider than the name");

    auto sub = placeByHeight (textOutline (fonts.condensedBold, subline, tracking), textX, top + nameHeight + gap,
                              sublineHeight);

    g.setColour (colours.name);
    g.fillPath (name);
    g.setColour (colours.subline);
    g.fillPath (sub);
    return image;
}

juce::Image renderWordmark (const Fonts& fonts)
{
    juce::Image image (juce::Image::ARGB, wordmarkWidth, wordmarkHeight, true);
    juce::Graphics g (image);

    // "Sonivera" with a dotless i: the dot becomes a round hot-accent light of its own. The word
    // is scaled to the width; its cap height follows from the letterforms.
    const float left = 10.0f, right = (float) wordmarkWidth - 12.0f;
    const float capTop = 46.0f;
    auto glyphs = textGlyphs (fonts.bold, juce::String (juce::CharPointer_UTF8 ("Son\xc4\xb1vera")), -0.012f);

    juce::Path word, stemOutline;
    glyphs.createPath (word);
    glyphs.getGlyph (3).createPath (stemOutline);

    const auto rawBounds = word.getBounds();
    const auto fit = juce::AffineTransform::translation (-rawBounds.getX(), -rawBounds.getY())
                         .scaled ((right - left) / rawBounds.getWidth())
                         .translated (left, capTop);
    word.applyTransform (fit);
    stemOutline.applyTransform (fit);

    const auto wordBounds = word.getBounds();
    const auto stem = stemOutline.getBounds();
    const float baseline = wordBounds.getBottom();

    // The underline: one sine wave and a half under the word, tapering out at both ends.
    const float waveY = baseline + 38.0f;
    juce::Path underline;
    {
        constexpr int points = 300;
        const float x0 = left + 6.0f, x1 = right - 6.0f;
        const float amplitude = 12.0f, cycles = 2.5f, thickest = 18.0f;

        // A closed band whose half-thickness follows sin(pi t): zero at the ends, full in the middle.
        juce::Array<juce::Point<float>> upper, lower;

        for (int i = 0; i <= points; ++i)
        {
            const float t = (float) i / (float) points;
            const float x = x0 + (x1 - x0) * t;
            const float y = waveY - amplitude * std::sin (juce::MathConstants<float>::twoPi * cycles * t);
            const float swell = juce::jmax (0.0f, std::sin (juce::MathConstants<float>::pi * t));
            const float half = 0.5f * thickest * std::pow (swell, 0.6f);
            upper.add ({ x, y - half });
            lower.add ({ x, y + half });
        }

        underline.startNewSubPath (upper.getFirst());

        for (int i = 1; i < upper.size(); ++i)
            underline.lineTo (upper[i]);

        for (int i = lower.size(); --i >= 0;)
            underline.lineTo (lower[i]);

        underline.closeSubPath();
    }

    const float dotRadius = 0.62f * stem.getWidth();
    const juce::Point<float> dotCentre (stem.getCentreX(), stem.getY() - dotRadius - 0.42f * stem.getWidth());

    juce::Path all (word);
    all.addPath (underline);
    juce::Path dot;
    dot.addEllipse (dotCentre.x - dotRadius, dotCentre.y - dotRadius, 2.0f * dotRadius, 2.0f * dotRadius);

    // A soft shadow under everything: it outlines the letters on the light background and
    // disappears into the dark one.
    {
        juce::Path shadowShape (all);
        shadowShape.addPath (dot);
        juce::DropShadow (juce::Colour (0x5a0b1224), 10, { 0, 5 }).drawForPath (g, shadowShape);
    }

    juce::ColourGradient face (wordStart, wordBounds.getX(), 0.0f, wordEnd, wordBounds.getRight(), 0.0f, false);
    face.addColour (0.52, wordMiddle);
    g.setGradientFill (face);
    g.fillPath (all);

    // A sheen on the upper half of the letters, the light of the editor's glass panels.
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (word);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x55ffffff), 0.0f, wordBounds.getY(),
                                                 juce::Colour (0x00ffffff), 0.0f, wordBounds.getCentreY(), false));
        g.fillRect (wordBounds.withHeight (0.5f * wordBounds.getHeight()));
    }

    // The dot: a hot-accent light with a brighter core.
    g.setGradientFill (juce::ColourGradient (dotColour.brighter (0.6f), dotCentre.x - 0.3f * dotRadius,
                                             dotCentre.y - 0.3f * dotRadius, dotColour, dotCentre.x + dotRadius,
                                             dotCentre.y + dotRadius, true));
    g.fillPath (dot);
    return image;
}

// PNG chunks: 4-byte big-endian length, 4-byte type, data, 4-byte CRC, after an 8-byte signature.
// Keeps IHDR, IDAT and IEND and drops everything else (the encoder adds sBIT).
juce::MemoryBlock keepCoreChunks (const juce::MemoryBlock& png)
{
    static const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    const auto* bytes = static_cast<const juce::uint8*> (png.getData());
    const size_t size = png.getSize();

    if (size < 8 || std::memcmp (bytes, signature, 8) != 0)
        throw std::runtime_error ("the encoder did not write a PNG");

    juce::MemoryOutputStream out;
    out.write (signature, 8);
    size_t offset = 8;
    bool ended = false;

    while (! ended)
    {
        if (offset + 12 > size)
            throw std::runtime_error ("PNG ends inside a chunk");

        const auto length = (size_t) juce::ByteOrder::bigEndianInt (bytes + offset);
        const juce::String type (reinterpret_cast<const char*> (bytes + offset + 4), 4);
        const size_t chunkSize = 12 + length;

        if (offset + chunkSize > size)
            throw std::runtime_error ("PNG chunk runs past the end");

        if (type == "IHDR" || type == "IDAT" || type == "IEND")
            out.write (bytes + offset, chunkSize);

        ended = type == "IEND";
        offset += chunkSize;
    }

    return out.getMemoryBlock();
}

void writePicture (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream encoded;

    if (! juce::PNGImageFormat().writeImageToStream (image, encoded))
        throw std::runtime_error ("cannot encode " + file.getFileName().toStdString());

    const auto stripped = keepCoreChunks (encoded.getMemoryBlock());

    if (! file.replaceWithData (stripped.getData(), stripped.getSize()))
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());

    std::cout << file.getFileName() << ": " << image.getWidth() << " x " << image.getHeight() << ", "
              << stripped.getSize() << " bytes\n";
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: " << argv[0] << " <output folder> [<DejaVu font folder>]\n";
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto folder = cwd.getChildFile (argv[1]);
    const auto fontFolder = cwd.getChildFile (argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu");

    juce::ScopedJuceInitialiser_GUI juce;

    try
    {
        const Fonts fonts { loadTypeface (fontFolder.getChildFile ("DejaVuSans-Bold.ttf")),
                            loadTypeface (fontFolder.getChildFile ("DejaVuSansCondensed-Bold.ttf")) };

        if (! folder.createDirectory())
            throw std::runtime_error ("cannot create " + folder.getFullPathName().toStdString());

        writePicture (renderMakerLogo (fonts, lightLogo), folder.getChildFile ("makerLogoLight.png"));
        writePicture (renderMakerLogo (fonts, darkLogo), folder.getChildFile ("makerLogoDark.png"));
        writePicture (renderWordmark (fonts), folder.getChildFile ("wordmarkPicture.png"));
    }
    catch (const std::exception& e)
    {
        std::cerr << e.what() << "\n";
        return 1;
    }

    return 0;
}
