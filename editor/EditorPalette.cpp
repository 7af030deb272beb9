/*
 * Holds the two fixed palettes, the process-wide theme flag and the drawing helpers that depend on
 * them. Every helper reads the flag, or calls getEditorPalette, at the moment it draws. Because no
 * widget stores its colours, a theme change shows at the next paint.
 */
#include "editor/EditorPalette.h"

#include <cmath>

// Starts false, so widgets draw in the dark palette until the editor sets the flag.
bool lightThemeActive = false;

namespace
{
// Aggregate initialisation fills the thirteen colours in the order the EditorPalette fields are
// declared. Reordering these values, or the fields, swaps colours silently.
const EditorPalette darkPalette {
    juce::Colour (0xff060912), juce::Colour (0xff15111f), juce::Colour (0xff202a42), juce::Colour (0xff070a11),
    juce::Colour (0xff35455d), juce::Colour (0xff03070d), juce::Colour (0xfff2fbff), juce::Colour (0xff91a7c2),
    juce::Colour (0xff2fc7ff), juce::Colour (0xff7864ff), juce::Colour (0xff5dffb7), juce::Colour (0xaa000000),
    juce::Colour (0x552fc7ff)
};

const EditorPalette lightPalette {
    juce::Colour (0xfff5f2ef), juce::Colour (0xffdbe1e8), juce::Colour (0xfffbfaf8), juce::Colour (0xffd8dde6),
    juce::Colour (0xffc5ccd7), juce::Colour (0xfff8f9fb), juce::Colour (0xff3f4754), juce::Colour (0xff8b928f),
    juce::Colour (0xff32b9ff), juce::Colour (0xffd8ff8a), juce::Colour (0xff8a7cff), juce::Colour (0x2a4b5260),
    juce::Colour (0x66ffffff)
};

constexpr float twoPi = 6.2831855f;
// Caps the chevron's half-height, so tall areas do not get an oversized arrow.
constexpr float chevronMaxHalfHeight = 13.0f;
constexpr float chevronThickness = 2.1f;
} // namespace

// Compares all thirteen colours.
bool EditorPalette::operator== (const EditorPalette& other) const noexcept
{
    return background == other.background && backgroundAlt == other.backgroundAlt && panelTop == other.panelTop
        && panelBottom == other.panelBottom && panelLine == other.panelLine && well == other.well
        && text == other.text && dimText == other.dimText && accent == other.accent
        && secondAccent == other.secondAccent && thirdAccent == other.thirdAccent && shadow == other.shadow
        && highlight == other.highlight;
}

// Returns a copy of the palette chosen by the flag at the time of the call.
EditorPalette getEditorPalette()
{
    return lightThemeActive ? lightPalette : darkPalette;
}

juce::Colour getAccentColour() { return getEditorPalette().accent; }
juce::Colour getThirdAccentColour() { return getEditorPalette().thirdAccent; }
// The hot accent is not a palette field; it is chosen directly by the flag.
juce::Colour getHotAccentColour() { return juce::Colour (lightThemeActive ? 0xff9c8cff : 0xffff4fd8); }

juce::Font makeEditorFont (float height, bool bold)
{
    // JUCE 7 on Linux takes an empty typeface name as an unknown font, which loses the bold weight.
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

void drawGlassPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    const auto palette = getEditorPalette();
    const bool light = lightThemeActive;
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour (palette.shadow);
    g.fillRoundedRectangle (x, y + 3.0f, w, h, cornerRadius);

    juce::ColourGradient body (palette.panelTop, x, y, palette.panelBottom, x + w, y + h, false);
    body.addColour (0.46, juce::Colour (light ? 0xfff3f5f8 : 0xff121a2c));
    body.addColour (0.78, juce::Colour (light ? 0xffdce2ea : 0xff0d111c));
    g.setGradientFill (body);
    g.fillRoundedRectangle (x, y, w, h, cornerRadius);

    g.setColour (juce::Colour (light ? 0xddffffff : 0x44ffffff));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f),
                            cornerRadius, 1.0f);

    g.setColour (palette.panelLine.withAlpha (light ? 0.62f : 0.44f));
    g.drawRoundedRectangle (x + 3.0f, y + 3.0f, juce::jmax (0.0f, w - 6.0f), juce::jmax (0.0f, h - 6.0f),
                            juce::jmax (cornerRadius - 2.0f, 2.0f), 1.0f);
}

void drawChevron (juce::Graphics& g, juce::Rectangle<float> area, bool pointsLeft)
{
    const float cx = area.getX() + area.getWidth() / 2.0f;
    const float cy = area.getY() + area.getHeight() / 2.0f;
    // Example: an area 30 high gives a = min(9.6, 13) = 9.6 and b = 5.952. The tip then sits 5.952
    // px beside the centre and the tails 9.6 px above and below it.
    const float a = juce::jmin (0.32f * area.getHeight(), chevronMaxHalfHeight);
    const float b = 0.62f * a;
    const float tipX = pointsLeft ? cx - b : cx + b;
    const float tailX = pointsLeft ? cx + b : cx - b;

    juce::Path chevron;
    chevron.startNewSubPath (tailX, cy - a);
    chevron.lineTo (tipX, cy);
    chevron.lineTo (tailX, cy + a);

    g.setColour (getEditorPalette().text);
    g.strokePath (chevron, juce::PathStrokeType (chevronThickness, juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
}

// Expects phase in 0..1, and each shape spans -1..1. At phase 0.25, sine gives 1 and triangle
// gives 0. At phase 0, the triangle gives -1 and the saw gives -1. The square gives 1 for the
// first half of the cycle.
float waveShapeValue (int shape, float phase)
{
    switch (shape)
    {
        case 0: return std::sin (twoPi * phase);
        case 1: return 1.0f - 4.0f * std::abs (phase - 0.5f);
        case 2: return 2.0f * phase - 1.0f;
        case 3: return phase < 0.5f ? 1.0f : -1.0f;
        default: return 0.0f;
    }
}
