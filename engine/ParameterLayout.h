#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The 36 parameters: 33 sound parameters in canonical order, then the three interface settings.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The 33 sound-parameter identifiers in the canonical order that presets follow.
const juce::StringArray& getSoundParameterIds();

// Plain-unit read and write by identifier; unknown identifiers read 0 and are never written.
float getPlainParameterValue (const juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);
void setPlainParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, float plainValue);

// Properties the editor keeps on the parameter tree's state (the first-run prompts), so that they
// travel with the saved state.
namespace TreeProperties
{
inline const juce::Identifier tourSeen { "soniveraTourSeen" };
inline const juce::Identifier launchCount { "soniveraLaunchCount" };
inline const juce::Identifier donateAsked { "soniveraDonateAsked" };
} // namespace TreeProperties

juce::StringArray makeThemeChoices();
juce::StringArray makeLfoDivisionChoices();
