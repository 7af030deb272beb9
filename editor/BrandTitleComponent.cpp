#include "editor/BrandTitleComponent.h"

#include "editor/EditorPalette.h"
#include "editor/ImageDownscaling.h"

#include "SoniveraResources.h"

namespace
{
// The upper part takes 62 % of the height but at least 44 px (never more than the whole height);
// the subtitle gets the rest.
constexpr float upperShare = 0.62f;
constexpr float minimumUpperHeight = 44.0f;

const char* const productName = "Sonivera";
const char* const subtitle = "visual subtractive synth lab";

constexpr float fallbackFontHeight = 48.0f;
constexpr int fallbackShadowX = 2, fallbackShadowY = 3;
constexpr juce::uint32 fallbackShadowDark = 0x99000000, fallbackShadowLight = 0x55ffffff;
constexpr juce::uint32 fallbackMiddleDark = 0xffffffff, fallbackMiddleLight = 0xff4b5360;
constexpr double fallbackMiddleStop = 0.45;

constexpr float subtitleFontHeight = 11.5f;
constexpr float subtitleAlphaDark = 0.92f, subtitleAlphaLight = 0.72f;

// "Avenir Next" is seldom installed. JUCE 7 on Linux then draws with an empty face (the fallback
// typeface's regular weight, set too low in the line), so the default sans serif stands in for it
// in bold; an empty typeface name would do the same harm to the subtitle.
juce::Font makeNameFont()
{
    static const bool haveAvenirNext = juce::Font::findAllTypefaceNames().contains ("Avenir Next");
    return haveAvenirNext ? juce::Font ("Avenir Next", fallbackFontHeight, juce::Font::bold)
                          : juce::Font (fallbackFontHeight, juce::Font::bold);
}

juce::Image decodeWordmark()
{
    return juce::ImageFileFormat::loadFrom (SoniveraResources::wordmarkPicture_png,
                                            (size_t) SoniveraResources::wordmarkPicture_pngSize);
}
} // namespace

BrandTitleComponent::~BrandTitleComponent() = default;

void BrandTitleComponent::paint (juce::Graphics& g)
{
    // Shared by every brand title of the process; a picture that does not decode stays null and
    // is not tried again.
    static const juce::Image wordmarkImage = decodeWordmark();
    paintWithWordmark (g, wordmarkImage);
}

void BrandTitleComponent::paintWithWordmark (juce::Graphics& g, const juce::Image& wordmark)
{
    const int width = getWidth();
    const float height = (float) getHeight();
    const float upperHeight = juce::jmin (height, juce::jmax (upperShare * height, minimumUpperHeight));
    const bool light = lightThemeActive;
    const auto palette = getEditorPalette();

    if (wordmark.isValid())
    {
        const float aspect = (float) wordmark.getWidth() / (float) juce::jmax (wordmark.getHeight(), 1);
        const int drawWidth = juce::jmin (juce::roundToInt (upperHeight * aspect), width);
        const int drawHeight = juce::jmax (juce::roundToInt ((float) drawWidth / aspect), 1);

        if (drawWidth != cachedWidth || drawHeight != cachedHeight)
        {
            cached = downscaleHighQuality (wordmark, drawWidth, drawHeight);
            cachedWidth = drawWidth;
            cachedHeight = drawHeight;
        }

        if (cached.isValid() && ! g.isClipEmpty())
            g.drawImageAt (cached, 0, (int) ((upperHeight - (float) drawHeight) * 0.5f));
    }
    else
    {
        const int upper = juce::roundToInt (upperHeight);
        g.setFont (makeNameFont());

        g.setColour (juce::Colour (light ? fallbackShadowLight : fallbackShadowDark));
        g.drawFittedText (productName, { fallbackShadowX, fallbackShadowY, width, upper },
                          juce::Justification::centredLeft, 1);

        juce::ColourGradient face (palette.accent, 0.0f, 0.0f, palette.secondAccent, (float) width, upperHeight, false);
        face.addColour (fallbackMiddleStop, juce::Colour (light ? fallbackMiddleLight : fallbackMiddleDark));
        g.setGradientFill (face);
        g.drawFittedText (productName, { 0, 0, width, upper }, juce::Justification::centredLeft, 1);
    }

    g.setColour (palette.dimText.withAlpha (light ? subtitleAlphaLight : subtitleAlphaDark));
    g.setFont (juce::Font (subtitleFontHeight, juce::Font::bold));
    g.drawFittedText (subtitle, { 0, juce::roundToInt (upperHeight), width, juce::roundToInt (height - upperHeight) },
                      juce::Justification::centredLeft, 1);
}
