#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// Ring of the output's recent samples, every fourth sample position's channel mean.
// The audio thread writes; the display reads without a lock and may see a ring being written.
class ScopeBuffer
{
public:
    static constexpr int size = 2048;
    static constexpr int decimation = 4;

    void pushSample (float x) noexcept;
    void pushBlock (const juce::AudioBuffer<float>& buffer) noexcept;

    // Copies the ring into `destination` (size values), oldest value first.
    void copyOldestFirst (float* destination) const noexcept;

    float getSample (int index) const noexcept { return samples[(size_t) index].load (std::memory_order_relaxed); }
    int getWriteIndex() const noexcept { return writeIndex.load (std::memory_order_relaxed); }
    int getDecimationCounter() const noexcept { return decimationCounter; }

private:
    std::array<std::atomic<float>, size> samples {};
    std::atomic<int> writeIndex { 0 };
    int decimationCounter = 0; // audio thread only
};
