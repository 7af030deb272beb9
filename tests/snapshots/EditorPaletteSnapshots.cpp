/*
 * Draws a sheet of the palette's shared drawing helpers in both themes. It shows a glass panel
 * with a chevron at each end, and below it the four wave shapes in the accent colour.
 */
#include "snapshots/Snapshots.h"

#include "editor/EditorPalette.h"

namespace
{
class PaletteSheet : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.fillAll (lightThemeActive ? juce::Colour (0xffe7ecf3) : juce::Colour (0xff0b1224));
        drawGlassPanel (g, { 20.0f, 20.0f, 300.0f, 80.0f }, 7.0f);
        drawChevron (g, { 20.0f, 20.0f, 40.0f, 80.0f }, true);
        drawChevron (g, { 280.0f, 20.0f, 40.0f, 80.0f }, false);

        for (int shape = 0; shape < 4; ++shape)
        {
            juce::Path wave;
            // Shape k is sampled at 61 points one pixel apart, starting from x = 20 + 80k, and
            // scaled by 30 about y = 160, so shape 2 spans x 180 to 240.
            const float x0 = 20.0f + (float) shape * 80.0f, y0 = 160.0f;

            for (int i = 0; i <= 60; ++i)
            {
                const float phase = (float) i / 60.0f;
                const float y = y0 - 30.0f * waveShapeValue (shape, phase);
                i == 0 ? wave.startNewSubPath (x0 + (float) i, y) : wave.lineTo (x0 + (float) i, y);
            }

            g.setColour (getAccentColour());
            g.strokePath (wave, juce::PathStrokeType (2.0f));
        }
    }
};
} // namespace

SONIVERA_SNAPSHOTS (editorPalette)
{
    for (const bool light : { false, true })
    {
        lightThemeActive = light;
        PaletteSheet sheet;
        sheet.setSize (340, 210);
        writePng (renderComponent (sheet), folder, light ? "palette-light" : "palette-dark");
    }

    lightThemeActive = false;
}
