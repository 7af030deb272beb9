#pragma once

#include "engine/CaldrinAudioProcessor.h"

#include <vector>

// Drives a processor the way a host does: prepare, then blocks of audio with MIDI at sample
// positions, collecting the left and right output.
struct ProcessorHarness
{
    struct Event
    {
        int samplePosition;
        juce::MidiMessage message;
    };

    explicit ProcessorHarness (CaldrinAudioProcessor& processorToDrive, double sampleRateToUse = 44100.0,
                               int blockSizeToUse = 512);

    // Renders `numSamples` more samples; events are positions relative to the start of this call.
    void render (int numSamples, const std::vector<Event>& events = {});

    CaldrinAudioProcessor& processor;
    double sampleRate;
    int blockSize;
    std::vector<float> left, right;
};
