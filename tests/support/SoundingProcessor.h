#pragma once

#include "engine/CaldrinAudioProcessor.h"

// A processor holding a low note of "Gravity Bass" (a square and a saw an octave down, so BUILD
// shows both layers and their mix) at 44.1 kHz in blocks of 512, with the scope ring full of it.
struct SoundingProcessor
{
    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

    // About one 33 ms display frame of audio.
    static constexpr int blocksPerDisplayFrame = 3;

    SoundingProcessor()
    {
        processor.loadFactoryPreset (5);
        processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        juce::MidiBuffer noteOn;
        noteOn.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
        renderBlock (noteOn);

        // The ring holds 4 x 2048 samples of output.
        renderBlocks (24);
    }

    void renderBlock (juce::MidiBuffer& midi)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    void renderBlocks (int count)
    {
        juce::MidiBuffer none;

        for (int i = 0; i < count; ++i)
            renderBlock (none);
    }

    CaldrinAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
};
