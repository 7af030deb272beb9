#pragma once

#include "engine/SynthSound.h"
#include "engine/SynthVoice.h"
#include "support/ProcessorHarness.h"

#include <vector>

// SynthVoices played by their own juce::Synthesiser on a given parameter tree: exactly what the
// voices add to the output, with no master stage, rendered in rendering calls of a chosen size.
struct VoiceRig
{
    explicit VoiceRig (juce::AudioProcessorValueTreeState& tree, double sampleRateToUse = 44100.0,
                       bool prepare = true, int blockSizeToUse = 512, int numVoices = 1)
        : sampleRate (sampleRateToUse), blockSize (blockSizeToUse)
    {
        synth.addSound (new SynthSound());

        for (int i = 0; i < numVoices; ++i)
            synth.addVoice (new SynthVoice (tree));

        synth.setCurrentPlaybackSampleRate (sampleRate);
        voice = dynamic_cast<SynthVoice*> (synth.getVoice (0));

        if (prepare)
            for (int i = 0; i < numVoices; ++i)
                dynamic_cast<SynthVoice*> (synth.getVoice (i))->prepareVoice (sampleRate, blockSize);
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
    SynthVoice* voice = nullptr; // the first voice, owned by synth
    std::vector<float> output;
};
