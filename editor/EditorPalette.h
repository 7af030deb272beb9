#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The drawing vocabulary shared by the editor's own widgets (cards, panels, browser, hint panel,
// brand title). The look and feel colours JUCE's widgets with a palette of its own.

// One flag for the whole process: the editor window sets it from its theme parameter before it
// paints; every widget reads it while painting. Message thread only.
extern bool lightThemeActive;

struct EditorPalette
{
    juce::Colour background;     // 0
    juce::Colour backgroundAlt;  // 1
    juce::Colour panelTop;       // 2
    juce::Colour panelBottom;    // 3
    juce::Colour panelLine;      // 4
    juce::Colour well;           // 5
    juce::Colour text;           // 6
    juce::Colour dimText;        // 7
    juce::Colour accent;         // 8
    juce::Colour secondAccent;   // 9
    juce::Colour thirdAccent;    // 10
    juce::Colour shadow;         // 11
    juce::Colour highlight;      // 12

    bool operator== (const EditorPalette& other) const noexcept;
};

EditorPalette getEditorPalette();
juce::Colour getAccentColour();
juce::Colour getThirdAccentColour();
juce::Colour getHotAccentColour();

// The default typeface (DejaVu Sans on Linux) at a height, bold or plain.
juce::Font makeEditorFont (float height, bool bold);

// The rounded glass background of the browser, the hint panel and the control sections.
void drawGlassPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

// The browser's step arrow, centred in the area.
void drawChevron (juce::Graphics& g, juce::Rectangle<float> area, bool pointsLeft);

// The basic wave shapes over one cycle (phase 0..1): 0 sine, 1 triangle, 2 saw, 3 square; 0 otherwise.
float waveShapeValue (int shape, float phase);
