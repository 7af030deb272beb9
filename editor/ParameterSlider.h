#pragma once

#include "editor/ControlVisualType.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// A card for a float or integer parameter: label, value text and a small picture of what the value
// does, with a thin linear slider under it ("master.volume" alone gets a rotary knob with a text box).
class ParameterSlider : public juce::Component
{
public:
    ParameterSlider (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                     const juce::String& labelText, const juce::String& hintText, ControlVisualType type,
                     HoverCallback hoverCallback);
    ~ParameterSlider() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider& getSlider() noexcept { return slider; }
    bool isRotary() const noexcept { return rotary; }

private:
    void reportHover();
    bool usesKeyboardLayout() const;
    void drawParameterVisual (juce::Graphics& g, juce::Rectangle<float> area, float value) const;

    juce::Slider slider;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::String label;
    juce::String hint;
    ControlVisualType visualType;
    bool rotary = false;
    HoverCallback onHover;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterSlider)
};

// The rounded card behind a slider or combo, in the current theme.
void drawParameterCard (juce::Graphics& g, juce::Rectangle<float> card);
