/*
 * Places a section's owned controls in a grid under a title band, and paints its frame through a
 * cached layer. addControl appends each control to the controls vector, and that order is the
 * grid's reading order. resized picks a column count from getColumnCount and fills the grid row by
 * row inside the margins, below the band. paint has frameLayer supply the frame picture, with
 * paintFrame drawing it when the layer needs one.
 */
#include "editor/SectionComponent.h"

#include "editor/EditorPalette.h"

#include <cmath>

namespace
{
constexpr int margin = 10;
constexpr int cellGap = 6;
constexpr int titleBandHeight = 34;

// Narrow sections stack their controls; wide ones spread them out.
constexpr int fewControlsSplitWidth = 260;
constexpr int manyControlsSplitWidth = 380;

constexpr float panelCornerRadius = 7.0f;
constexpr float bandX = 7.0f, bandY = 6.0f, bandCornerRadius = 6.0f;
constexpr float bandHorizontalInset = 14.0f, bandVerticalInset = 12.0f;
constexpr float accentAlphaDark = 0.24f, accentAlphaLight = 0.18f;
constexpr float secondAccentAlphaDark = 0.16f, secondAccentAlphaLight = 0.12f;
constexpr float titleFontHeight = 15.0f;
constexpr int titleTextX = 15, titleTextInset = 16;
} // namespace

SectionComponent::SectionComponent (const juce::String& sectionTitle) : title (sectionTitle) {}

SectionComponent::~SectionComponent() = default;

void SectionComponent::addControl (std::unique_ptr<juce::Component> control)
{
    addAndMakeVisible (control.get(), -1);
    controls.push_back (std::move (control));
}

// Worked cases: 3 controls at width 300 give 2 columns, and at 250 they give 1. 5 controls at 400
// give 3 columns. Zero controls give 0 columns, but resized returns before it would divide by
// that.
int SectionComponent::getColumnCount (int numControls, int width) noexcept
{
    if (numControls <= 2)
        return numControls;

    if (numControls <= 4)
        return width > fewControlsSplitWidth ? 2 : 1;

    return width > manyControlsSplitWidth ? 3 : 2;
}

void SectionComponent::resized()
{
    const int width = getWidth(), height = getHeight();
    const int innerWidth = juce::jmax (0, width - 2 * margin);
    const int innerHeight = juce::jmax (0, height - 2 * margin);
    // On a section shorter than the band plus margins, the band shrinks to the inner height
    // instead of reaching below it.
    const int band = juce::jmin (titleBandHeight, innerHeight);
    const int n = (int) controls.size();

    // No controls means nothing to place, and returning here also keeps a zero column count out of
    // the divisions below.
    if (n == 0)
        return;

    const int columns = getColumnCount (n, width);
    // Example: 5 controls in 2 columns give ceil(2.5) = 3 rows, and the last row holds one cell at
    // the left.
    const int rows = juce::jmax (1, (int) std::ceil ((double) n / (double) columns));
    // Integer division leaves the remainder pixels unused at the right edge. Example: width 300
    // gives an inner width of 280, so 2 columns are (280 - 6) / 2 = 137 wide.
    const int cellWidth = (innerWidth - cellGap * (columns - 1)) / columns;
    const int cellHeight = (innerHeight - band - cellGap * (rows - 1)) / rows;

    for (int i = 0; i < n; ++i)
    {
        // Row-major order: with 2 columns, control 3 lands in column 1 of row 1.
        const int column = i % columns, row = i / columns;
        controls[(size_t) i]->setBounds (margin + column * (cellWidth + cellGap),
                                         margin + band + row * (cellHeight + cellGap), cellWidth, cellHeight);
    }
}

void SectionComponent::paint (juce::Graphics& g)
{
    const bool light = lightThemeActive;
    // Only the key's first field varies here, so a theme change gives a different picture. The
    // other fields stay zero.
    frameLayer.draw (g, *this, { light ? 1 : 0, 0, 0, 0 }, [this, light] (juce::Graphics& layer)
    {
        paintFrame (layer, (float) getWidth(), (float) getHeight(), light);
    });
}

void SectionComponent::paintFrame (juce::Graphics& g, float width, float height, bool light) const
{
    const auto palette = getEditorPalette();

    drawGlassPanel (g, { 0.0f, 0.0f, width, height }, panelCornerRadius);

    // The band sits at (7, 6) with 7 pixels left on each side. Its height is min(height, 34) - 12,
    // so it is 22 for any section at least 34 tall, and it is clamped to zero on tiny sections.
    const juce::Rectangle<float> band (bandX, bandY, juce::jmax (0.0f, width - bandHorizontalInset),
                                       juce::jmax (0.0f, juce::jmin (height, (float) titleBandHeight) - bandVerticalInset));

    juce::ColourGradient bandFill (palette.accent.withAlpha (light ? accentAlphaLight : accentAlphaDark),
                                   band.getX(), band.getY(),
                                   palette.secondAccent.withAlpha (light ? secondAccentAlphaLight : secondAccentAlphaDark),
                                   band.getRight(), band.getBottom(), false);
    g.setGradientFill (bandFill);
    g.fillRoundedRectangle (band, bandCornerRadius);

    g.setColour (palette.text);
    g.setFont (makeEditorFont (titleFontHeight, true));
    // The title starts 15 pixels in and spans the band's width less 16. It is limited to one line,
    // so a long title is fitted rather than wrapped.
    g.drawFittedText (title, titleTextX, (int) bandY, juce::jmax (0, juce::roundToInt (band.getWidth()) - titleTextInset),
                      juce::jmax (0, juce::roundToInt (band.getHeight())), juce::Justification::centredLeft, 1);
}
