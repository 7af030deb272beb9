#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Which kind of picture explains a control, in its card and in the hint panel. The enumerators
// live in their own namespace so that short names such as `level` or `filter` stay out of the
// global scope; code names them as ControlVisualType::level.
namespace ControlVisualTypes
{
enum ControlVisualType : int
{
    none = 0,
    waveform = 1,
    level = 2,
    pitch = 3,
    filter = 4,
    envelope = 5,
    modulation = 6,
    routing = 7
};
} // namespace ControlVisualTypes

using ControlVisualTypes::ControlVisualType;

// What a control reports when the mouse enters it or its value changes:
// title (its label), text (its hint), its picture kind and the parameter's normalised value.
using HoverCallback = std::function<void (const juce::String& title, const juce::String& text,
                                          ControlVisualType type, float value)>;

// The LFO's "Wave" choice lists Sine, Triangle, Square, whereas an oscillator's lists Sine, Triangle,
// Saw, Square. The LFO control is the modulation control labelled "Wave" (the label the hint panel
// already keys on), and its pictures draw its third choice as a square rather than a saw.
inline bool isLfoWaveControl (ControlVisualType type, const juce::String& labelText)
{
    return type == ControlVisualType::modulation && labelText == "Wave";
}

// Maps an LFO wave choice index (0 Sine, 1 Triangle, 2 Square) to the shape number of
// waveShapeValue (0 sine, 1 triangle, 3 square); any other index passes through unchanged.
inline int lfoWaveShapeForChoice (int choiceIndex)
{
    constexpr int lfoSquareChoice = 2, squareShape = 3;
    return choiceIndex == lfoSquareChoice ? squareShape : choiceIndex;
}
