/*
 * Fills the scope ring on the audio thread and reads it back in time order. The write index always
 * points at the oldest slot, the next one to be overwritten.
 */
#include "engine/ScopeBuffer.h"

void ScopeBuffer::pushSample (float x) noexcept
{
    const int index = writeIndex.load (std::memory_order_relaxed);
    samples[(size_t) index].store (x < -1.0f ? -1.0f : juce::jmin (1.0f, x), std::memory_order_relaxed);
    writeIndex.store ((index + 1) % size, std::memory_order_relaxed);
}

void ScopeBuffer::pushBlock (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    // With no channels the sum stays zero, so dividing by one gives zero instead of 0/0.
    const float divisor = numChannels < 2 ? 1.0f : (float) numChannels;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // The counter carries over between blocks, so every fourth sample is taken whatever the
        // block sizes.
        if (++decimationCounter < decimation)
            continue;

        decimationCounter = 0;
        float sum = 0.0f;

        for (int channel = 0; channel < numChannels; ++channel)
            sum += buffer.getSample (channel, i);

        pushSample (sum / divisor);
    }
}

void ScopeBuffer::copyOldestFirst (float* destination) const noexcept
{
    const int start = getWriteIndex();

    for (int i = 0; i < size; ++i)
        destination[i] = getSample ((start + i) % size);
}
