/*
 * Renders the hint panel once for each table case, in a dark and then a light theme. Each case is
 * written as its own picture at the default scale of 2. Every case is also stacked at scale 1 onto
 * one sheet per theme. The theme comes from the shared lightThemeActive flag, set before any panel
 * is painted and reset to false at the end. Cases with a null title never call setHint, so they
 * picture the panel's empty state.
 */
#include "snapshots/Snapshots.h"

#include "editor/EditorPalette.h"
#include "editor/HintPanel.h"

namespace
{
// One picture: the file-name stem, the title and text handed to setHint (skipped when title is
// null), the picture kind and value, and the panel width.
struct HintCase
{
    const char* fileName;
    const char* title;
    const char* text;
    ControlVisualType type;
    float value;
    // Most cases use the full 1464 px; the narrow ones sit left-aligned on the wider sheet,
    // leaving its right side as background.
    int width;
};

// Every picture kind, with the labels that pick the pitch and modulation variants.
const HintCase hintCases[] = {
    { "00-none-welcome", nullptr, nullptr, ControlVisualType::none, 0.5f, 1464 },
    { "01-none-toggle", "Sync", "Locks the LFO to the host tempo so movement follows the song.", ControlVisualType::none, 0.5f, 1464 },
    { "02-waveform-saw", "Waveform", "The oscillator shape. Sine is smooth, saw is bright, square is hollow, and triangle sits between sine and square.", ControlVisualType::waveform, 2.0f / 3.0f, 1464 },
    { "03-waveform-square", "Waveform", "The oscillator shape. Sine is smooth, saw is bright, square is hollow, and triangle sits between sine and square.", ControlVisualType::waveform, 1.0f, 1464 },
    { "04-level", "Level", "How much of this oscillator enters the mixer before the filter.", ControlVisualType::level, 0.8f, 1464 },
    { "05-pitch-octave", "Octave", "Moves the oscillator in wide octave steps.", ControlVisualType::pitch, 0.75f, 1464 },
    { "06-pitch-semitone", "Semitone", "Moves the oscillator by musical semitones for intervals.", ControlVisualType::pitch, 19.0f / 24.0f, 1464 },
    { "07-pitch-fine", "Fine", "Tiny cent tuning creates chorus-like beating when two oscillators play together.", ControlVisualType::pitch, 0.5f, 1464 },
    { "08-filter", "Cutoff", "The brightness door. Lower cutoff sounds darker; higher cutoff reveals more harmonics.", ControlVisualType::filter, 0.45f, 1464 },
    { "09-envelope", "Attack", "How quickly the sound volume rises after a note begins.", ControlVisualType::envelope, 0.3f, 1464 },
    { "10-modulation-wave-sine", "Wave", "The repeating modulation shape. Sine is smooth, triangle rises and falls evenly, square jumps.", ControlVisualType::modulation, 0.0f, 1464 },
    { "11-modulation-wave-triangle", "Wave", "The repeating modulation shape. Sine is smooth, triangle rises and falls evenly, square jumps.", ControlVisualType::modulation, 0.5f, 1464 },
    { "12-modulation-wave-square", "Wave", "The repeating modulation shape. Sine is smooth, triangle rises and falls evenly, square jumps.", ControlVisualType::modulation, 1.0f, 1464 },
    { "13-modulation-rate", "Rate", "How fast the LFO moves when Sync is off.", ControlVisualType::modulation, 0.6f, 1464 },
    { "14-modulation-amount", "Amount", "How strongly the LFO changes its destination. The mod wheel adds extra movement while you play.", ControlVisualType::modulation, 0.3f, 1464 },
    { "15-modulation-division", "Division", "The musical note value used when Sync is enabled.", ControlVisualType::modulation, 0.4f, 1464 },
    { "16-routing", "Destination", "Choose whether the LFO moves pitch, filter cutoff, or volume.", ControlVisualType::routing, 0.5f, 1464 },
    { "17-narrow-semitone", "Semitone", "Moves the oscillator by musical semitones for intervals.", ControlVisualType::pitch, 0.5f, 700 },
    { "18-narrow-envelope", "Sustain", "The held level while your finger stays on the note.", ControlVisualType::envelope, 0.8f, 420 },
};

// Each panel's height, and also the row pitch on the sheet together with sheetGap.
constexpr int panelHeight = 76;
// Margin around and between panels; with 19 cases the sheet is 1484 x (19 * 86 + 10) = 1484 x
// 1644.
constexpr int sheetGap = 10;
} // namespace

SONIVERA_SNAPSHOTS (hintPanel)
{
    for (const bool light : { false, true })
    {
        lightThemeActive = light;
        const juce::String theme = light ? "light" : "dark";
        const int count = (int) std::size (hintCases);

        // One sheet with every case at scale 1 for an overview, and each case alone at scale 2.
        juce::Image sheet (juce::Image::ARGB, 1464 + 2 * sheetGap, count * (panelHeight + sheetGap) + sheetGap, true);
        juce::Graphics g (sheet);
        // Fills the sheet first so the gaps between panels show a theme background instead of
        // transparency.
        g.fillAll (juce::Colour (light ? 0xffe7ecf3 : 0xff0b1224));

        for (int i = 0; i < count; ++i)
        {
            const auto& c = hintCases[i];
            // A fresh panel for each case, so no hint from the case before carries over.
            HintPanel panel;
            panel.setSize (c.width, panelHeight);

            if (c.title != nullptr)
                panel.setHint (c.title, c.text, c.type, c.value);

            // Scale 2, so a 1464 x 76 panel becomes a 2928 x 152 picture.
            writePng (renderComponent (panel), folder, "hint-panel-" + theme + "-" + c.fileName);
            // Case i goes to y = 10 + i * 86; for example, case 2 lands at y 182.
            g.drawImageAt (renderComponent (panel, 1.0f), sheetGap, sheetGap + i * (panelHeight + sheetGap));
        }

        writePng (sheet, folder, "hint-panels-" + theme);
    }

    // Restores the dark theme so writers that run later start from the default.
    lightThemeActive = false;
}
