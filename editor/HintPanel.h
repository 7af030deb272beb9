#pragma once

#include "editor/ControlVisualType.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The teaching strip under the display: the hovered control's label and hint, and on the right a
// small picture of what the control does to the sound. It only keeps the last report and draws it.
class HintPanel : public juce::Component
{
public:
    enum class Picture
    {
        none,
        waveShape,
        levelBar,
        octaveKeyboards,
        semitoneKeys,
        filterResponse,
        envelopeShape,
        modulationMotion
    };

    struct Layout
    {
        juce::Rectangle<int> title;
        juce::Rectangle<int> text;
        juce::Rectangle<int> box;  // the picture box; empty when there is no picture
    };

    HintPanel();
    ~HintPanel() override;

    // Stores the report (the value limited to 0..1) and repaints.
    void setHint (const juce::String& newTitle, const juce::String& newText, ControlVisualType newType, float newValue);

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getText() const noexcept { return text; }
    ControlVisualType getType() const noexcept { return type; }
    float getValue() const noexcept { return value; }

    // Pictures follow the type and, for pitch, the exact label ("Octave", "Semitone").
    static Picture choosePicture (ControlVisualType visualType, const juce::String& titleText);
    static juce::String getCaption (Picture picture);
    static Layout computeLayout (int width, int height, bool withPicture);

    void paint (juce::Graphics& g) override;

private:
    juce::String title { "Start with a preset" };
    juce::String text { "Hover a control with Hint enabled and Sonivera explains what that part of the sound is doing." };
    ControlVisualType type = ControlVisualType::none;
    float value = 0.5f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HintPanel)
};
