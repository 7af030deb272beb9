#pragma once

#include "engine/SynthSound.h"
#include "engine/SynthVoice.h"
#include "support/ProcessorHarness.h"

#include <vector>

// One SynthVoice played by its own juce::Synthesiser on a given parameter tree: exactly what the
// voice adds to the output, with no master stage, rendered in rendering calls of a chosen size.
struct VoiceRig
{
    explicit VoiceRig (juce::AudioProcessorValueTreeState& tree, double sampleRateToUse = 44100.0,
                       bool prepare = true, int blockSizeToUse = 512)
        : sampleRate (sampleRateToUse), blockSize (blockSizeToUse), voice (new SynthVoice (tree))
    {
        synth.addSound (new SynthSound());
        synth.addVoice (voice);
        synth.setCurrentPlaybackSampleRate (sampleRate);

        if (prepare)
            voice->prepareVoice (sampleRate, blockSize);
    }

    // Appends `numSamples` of channel 0; events are positions relative to the start of this call.
    void render (int numSamples, const std::vector<ProcessorHarness::Event>& events = {})
    {
        juce::ScopedNoDenormals noDenormals; // as the processor renders
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int done = 0; done < numSamples;)
        {
            const int count = juce::jmin (blockSize, numSamples - done);
            midi.clear();

            for (const auto& event : events)
                if (event.samplePosition >= done && event.samplePosition < done + count)
                    midi.addEvent (event.message, event.samplePosition - done);

            buffer.setSize (2, count, false, false, true);
            buffer.clear();
            synth.renderNextBlock (buffer, midi, 0, count);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + count);
            done += count;
        }
    }

    double sampleRate;
    int blockSize;
    juce::Synthesiser synth;
    SynthVoice* voice; // owned by synth
    std::vector<float> output;
};
