#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

// The bytes of a processor's saved state, as a host keeps them.
inline std::string stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

// Hands the bytes back as a host restoring a project does.
inline void restore (juce::AudioProcessor& processor, const std::string& bytes)
{
    processor.setStateInformation (bytes.data(), (int) bytes.size());
}
