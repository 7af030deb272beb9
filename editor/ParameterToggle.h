/*
 * Declares a component holding one toggle button tied to a boolean parameter, with label and hint
 * text kept for a hover callback. The attachment is declared after the button, so it is destroyed
 * first.
 */
#pragma once

#include "editor/ControlVisualType.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// A plain toggle button for a boolean parameter, drawn entirely by the look and feel.
class ParameterToggle : public juce::Component
{
public:
    ParameterToggle (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                     const juce::String& labelText, const juce::String& hintText, HoverCallback hoverCallback);
    ~ParameterToggle() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void resized() override;

    juce::ToggleButton& getButton() noexcept { return button; }

private:
    juce::ToggleButton button;
    juce::String label;
    juce::String hint;
    HoverCallback onHover;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterToggle)
};
