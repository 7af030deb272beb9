/*
 * Drives the processor in host-sized blocks and appends each block's stereo output, so repeated
 * render calls continue one output stream.
 */
#include "support/ProcessorHarness.h"

ProcessorHarness::ProcessorHarness (CaldrinAudioProcessor& processorToDrive, double sampleRateToUse,
                                    int blockSizeToUse)
    : processor (processorToDrive), sampleRate (sampleRateToUse), blockSize (blockSizeToUse)
{
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

void ProcessorHarness::render (int numSamples, const std::vector<Event>& events)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int done = 0; done < numSamples;)
    {
        // The last block may be short: 1000 samples at 512 give blocks of 512 and 488.
        const int count = juce::jmin (blockSize, numSamples - done);
        midi.clear();

        // Events outside [0, numSamples) are never delivered; each one lands in its block at an
        // offset from that block's start.
        for (const auto& event : events)
            if (event.samplePosition >= done && event.samplePosition < done + count)
                midi.addEvent (event.message, event.samplePosition - done);

        // Resizing without reallocating keeps the buffer's memory, and the processor sees the
        // short block's true length.
        buffer.setSize (2, count, false, false, true);
        processor.processBlock (buffer, midi);

        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + count);
        right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + count);
        done += count;
    }
}
