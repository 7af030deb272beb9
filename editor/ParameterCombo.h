#pragma once

#include "editor/ControlVisualType.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// A card for a choice parameter: label, the current choice's text and an icon of it. A click anywhere
// steps to the next choice (wrapping); the JUCE combo box inside only holds the items and is never shown.
class ParameterCombo : public juce::Component
{
public:
    ParameterCombo (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                    const juce::String& labelText, const juce::String& hintText, ControlVisualType type,
                    HoverCallback hoverCallback);
    ~ParameterCombo() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::ComboBox& getComboBox() noexcept { return box; }

private:
    void reportHover();
    int getChoiceIndex() const;
    void drawChoiceIcon (juce::Graphics& g, juce::Rectangle<float> area) const;

    juce::ComboBox box;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::String label;
    juce::String hint;
    ControlVisualType visualType;
    HoverCallback onHover;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterCombo)
};
