#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// Loads the VST3 bundle that this build produced through JUCE's own VST3 hosting, the way a DAW
// does. None of the plug-in's code is linked in: everything a test learns comes through the module.
namespace vst3_test_host
{
// The "Orvel Sonivera.vst3" bundle folder of this build.
juce::File builtBundle();

// What a host's plug-in scan lists for the bundle.
juce::OwnedArray<juce::PluginDescription> scanBuiltBundle();

// A new instance created from the scan result, as a host does when it opens a session; nullptr
// with `error` filled when the module cannot be scanned or instantiated.
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate, int blockSize, juce::String& error);

// The instance's parameter with this display name, or nullptr.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name);

// Drives a prepared instance in blocks of its own block size, with MIDI at sample positions, and
// keeps what it played on both output channels.
struct HostedRenderer
{
    struct Event
    {
        int samplePosition;
        juce::MidiMessage message;
    };

    explicit HostedRenderer (juce::AudioPluginInstance& instanceToDrive);

    // Renders `numSamples` more samples; event positions count from the start of this call.
    void render (int numSamples, const std::vector<Event>& events = {});

    juce::AudioPluginInstance& instance;
    std::vector<float> left, right;
};
} // namespace vst3_test_host
