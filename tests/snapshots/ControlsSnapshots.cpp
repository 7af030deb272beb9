/*
 * Renders the slider, combo and toggle controls as sheets at twice their size, with one sheet for
 * each kind in each theme. Each Cell names a parameter, a label, a visual type, a plain value and
 * the control's size. renderSheet builds one fresh processor and one look and feel per sheet. For
 * each cell it sets the parameter, builds a control against it, renders that control alone and
 * copies it into a grid slot. The shared lightThemeActive flag picks both the sheet background and
 * the look and feel's theme, so it must be set before renderSheet is called.
 */
#include "snapshots/Snapshots.h"

#include "editor/BasicLookAndFeel.h"
#include "editor/EditorPalette.h"
#include "editor/ParameterCombo.h"
#include "editor/ParameterSlider.h"
#include "editor/ParameterToggle.h"
#include "engine/CaldrinAudioProcessor.h"
#include "engine/ParameterLayout.h"

namespace
{
enum class Kind { slider, combo, toggle };

struct Cell
{
    Kind kind;
    const char* id;
    const char* label;
    ControlVisualType type;
    float plainValue;
    int width, height;
};

// Sheets are drawn at 2x, so every layout value below, given in component pixels, is doubled in
// the image.
constexpr float scale = 2.0f;
constexpr int gap = 10;

juce::Colour sheetBackground()
{
    return juce::Colour (lightThemeActive ? 0xffe7ecf3 : 0xff0b1224);
}

std::unique_ptr<juce::Component> makeControl (CaldrinAudioProcessor& processor, const Cell& cell)
{
    auto& tree = processor.parameters;

    switch (cell.kind)
    {
        // Controls get a placeholder hint and an empty hover callback.
        case Kind::slider: return std::make_unique<ParameterSlider> (tree, cell.id, cell.label, "hint", cell.type, HoverCallback());
        case Kind::combo:  return std::make_unique<ParameterCombo> (tree, cell.id, cell.label, "hint", cell.type, HoverCallback());
        case Kind::toggle:
        // Any kind not matched above becomes a toggle, which takes no visual type, so cell.type is
        // ignored for it.
        default:           return std::make_unique<ParameterToggle> (tree, cell.id, cell.label, "hint", HoverCallback());
    }
}

// Each cell is rendered on its own (after setting its parameter), so one parameter can show
// several values side by side. The controls draw with the editor's look and feel in the current
// theme, as they do in the editor.
juce::Image renderSheet (const std::vector<Cell>& cells, int columns)
{
    CaldrinAudioProcessor processor;
    BasicLookAndFeel lookAndFeel;
    lookAndFeel.setTheme (lightThemeActive);
    int cellWidth = 0, cellHeight = 0;

    for (const auto& cell : cells)
    {
        // The grid uses the largest cell on both axes, so one tall cell, such as the 122-pixel
        // master volume, makes every row of the slider sheet that tall.
        cellWidth = juce::jmax (cellWidth, cell.width);
        cellHeight = juce::jmax (cellHeight, cell.height);
    }

    // Rounds up, so 16 cells in 4 columns give 4 rows and 2 toggles in 2 columns give 1 row. For
    // the slider sheet the width is 10 + 4 × 176 = 714 and the height is 10 + 4 × 132 = 538, which
    // gives a 1428 × 1076 image.
    const int rows = ((int) cells.size() + columns - 1) / columns;
    const int width = gap + columns * (cellWidth + gap), height = gap + rows * (cellHeight + gap);
    juce::Image sheet (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (sheet);
    g.fillAll (sheetBackground());

    for (size_t i = 0; i < cells.size(); ++i)
    {
        const auto& cell = cells[i];
        // The value is set before the control is built, so the control is built against it. Each
        // control is discarded after drawing, so the next cell can set the same parameter to
        // another value.
        setPlainParameterValue (processor.parameters, cell.id, cell.plainValue);
        auto control = makeControl (processor, cell);
        control->setLookAndFeel (&lookAndFeel);
        control->setSize (cell.width, cell.height);

        const int column = (int) i % columns, row = (int) i / columns;
        // In a four-column sheet, cell 5 sits in column 1, row 1, and is drawn at (10 + 176) × 2 =
        // 372 across and (10 + 132) × 2 = 284 down.
        const auto image = renderComponent (*control, scale);
        g.drawImageAt (image, juce::roundToInt ((float) (gap + column * (cellWidth + gap)) * scale),
                       juce::roundToInt ((float) (gap + row * (cellHeight + gap)) * scale));
    }

    return sheet;
}

// Values are plain parameter values, not normalised ones, as the 1200 cutoff and the -30 fine
// tuning show. The 36-pixel rows at the end repeat parameters at a compact height.
const std::vector<Cell> sliderCells {
    { Kind::slider, "osc1.level", "Level", ControlVisualType::level, 0.8f, 166, 58 },
    { Kind::slider, "osc1.octave", "Octave", ControlVisualType::pitch, 1.0f, 166, 58 },
    { Kind::slider, "osc1.semitone", "Semitone", ControlVisualType::pitch, 7.0f, 166, 58 },
    { Kind::slider, "osc1.fine", "Fine", ControlVisualType::pitch, -30.0f, 166, 58 },
    { Kind::slider, "noise.level", "Noise", ControlVisualType::level, 0.3f, 166, 58 },
    { Kind::slider, "filter.cutoff", "Cutoff", ControlVisualType::filter, 1200.0f, 166, 58 },
    { Kind::slider, "filter.resonance", "Resonance", ControlVisualType::filter, 0.6f, 166, 58 },
    { Kind::slider, "filter.envAmount", "Env Amt", ControlVisualType::envelope, 0.5f, 166, 58 },
    { Kind::slider, "amp.attack", "Attack", ControlVisualType::envelope, 0.2f, 166, 58 },
    { Kind::slider, "amp.sustain", "Sustain", ControlVisualType::envelope, 0.7f, 166, 58 },
    { Kind::slider, "lfo.rate", "Rate", ControlVisualType::modulation, 2.0f, 166, 58 },
    { Kind::slider, "lfo.amount", "Amount", ControlVisualType::modulation, 0.6f, 166, 58 },
    { Kind::slider, "osc1.octave", "Octave", ControlVisualType::pitch, -2.0f, 166, 36 },
    { Kind::slider, "osc1.semitone", "Semitone", ControlVisualType::pitch, 0.0f, 166, 36 },
    { Kind::slider, "osc2.level", "Level", ControlVisualType::level, 0.0f, 166, 36 },
    { Kind::slider, "master.volume", "Master", ControlVisualType::level, 0.75f, 166, 122 },
};

// The same parameter appears several times with successive values, so the choices of osc1.wave,
// lfo.wave and filter.type are shown side by side.
const std::vector<Cell> comboCells {
    { Kind::combo, "osc1.wave", "Waveform", ControlVisualType::waveform, 0.0f, 166, 58 },
    { Kind::combo, "osc1.wave", "Waveform", ControlVisualType::waveform, 1.0f, 166, 58 },
    { Kind::combo, "osc1.wave", "Waveform", ControlVisualType::waveform, 2.0f, 166, 58 },
    { Kind::combo, "osc1.wave", "Waveform", ControlVisualType::waveform, 3.0f, 166, 58 },
    { Kind::combo, "lfo.wave", "Wave", ControlVisualType::modulation, 0.0f, 166, 58 },
    { Kind::combo, "lfo.wave", "Wave", ControlVisualType::modulation, 1.0f, 166, 58 },
    { Kind::combo, "lfo.wave", "Wave", ControlVisualType::modulation, 2.0f, 166, 58 },
    { Kind::combo, "lfo.division", "Division", ControlVisualType::modulation, 4.0f, 166, 58 },
    { Kind::combo, "filter.type", "Type", ControlVisualType::filter, 0.0f, 166, 58 },
    { Kind::combo, "filter.type", "Type", ControlVisualType::filter, 1.0f, 166, 58 },
    { Kind::combo, "filter.type", "Type", ControlVisualType::filter, 2.0f, 166, 58 },
    { Kind::combo, "lfo.destination", "Destination", ControlVisualType::routing, 0.0f, 166, 58 },
    { Kind::combo, "lfo.destination", "Destination", ControlVisualType::routing, 2.0f, 166, 58 },
    { Kind::combo, "voice.mode", "Voice", ControlVisualType::routing, 1.0f, 166, 58 },
    { Kind::combo, "lfo.division", "Division", ControlVisualType::modulation, 2.0f, 166, 36 },
    { Kind::combo, "osc2.wave", "Waveform", ControlVisualType::waveform, 2.0f, 166, 36 },
};

const std::vector<Cell> toggleCells {
    { Kind::toggle, "osc1.on", "On", ControlVisualType::none, 1.0f, 166, 36 },
    { Kind::toggle, "lfo.sync", "Sync", ControlVisualType::none, 0.0f, 166, 36 },
};
} // namespace

SONIVERA_SNAPSHOTS (parameterControls)
{
    for (const bool light : { false, true })
    {
        lightThemeActive = light;
        const juce::String theme = light ? "light" : "dark";
        writePng (renderSheet (sliderCells, 4), folder, "controls-sliders-" + theme);
        writePng (renderSheet (comboCells, 4), folder, "controls-combos-" + theme);
        writePng (renderSheet (toggleCells, 2), folder, "controls-toggles-" + theme);
    }

    // Restores the dark theme for snapshots that run after this one.
    lightThemeActive = false;
}
