/*
 * Test helpers that find the VST3 bundle from the built module's path, scan it, load its single
 * plug-in, look up parameters by name, and render audio block by block with MIDI events, appending
 * each block's output to the renderer's left and right vectors.
 */
#include "Vst3TestHost.h"

namespace vst3_test_host
{
juce::File builtBundle()
{
    // <bundle>/Contents/<architecture>/<module>.so
    return juce::File (SONIVERA_VST3_MODULE_FILE).getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::OwnedArray<juce::PluginDescription> scanBuiltBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, builtBundle().getFullPathName());
    return found;
}

std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate, int blockSize, juce::String& error)
{
    const auto found = scanBuiltBundle();

    // Zero plug-ins and several plug-ins both fail here.
    if (found.size() != 1)
    {
        error = "the scan of " + builtBundle().getFullPathName() + " listed " + juce::String (found.size())
              + " plug-ins";
        return nullptr;
    }

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    return formats.createPluginInstance (*found.getFirst(), sampleRate, blockSize, error);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

HostedRenderer::HostedRenderer (juce::AudioPluginInstance& instanceToDrive) : instance (instanceToDrive)
{
    jassert (instance.getSampleRate() > 0.0 && instance.getBlockSize() > 0);
}

void HostedRenderer::render (int numSamples, const std::vector<Event>& events)
{
    const int blockSize = instance.getBlockSize();
    // One buffer serves as both input and output, so it needs the larger channel count.
    const int channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        // The last block may be shorter: 1200 samples at block size 512 give blocks of 512, 512
        // and 176.
        const int length = juce::jmin (blockSize, numSamples - start);
        buffer.setSize (channels, length, false, false, true);
        buffer.clear();
        midi.clear();

        // Events outside this call's range are never sent, and positions become block-relative.
        for (const auto& event : events)
            if (event.samplePosition >= start && event.samplePosition < start + length)
                midi.addEvent (event.message, event.samplePosition - start);

        instance.processBlock (buffer, midi);

        const auto* l = buffer.getReadPointer (0);
        // A mono instance has its single channel copied to both sides.
        const auto* r = buffer.getReadPointer (juce::jmin (1, channels - 1));
        left.insert (left.end(), l, l + length);
        right.insert (right.end(), r, r + length);
    }
}
} // namespace vst3_test_host
