/*
 * Prepares the oscillator and clamps its rate, recomputing the per-sample phase step after each.
 */
#include "engine/Lfo.h"

#include <algorithm>

namespace
{
constexpr float minRate = 0.01f, maxRate = 40.0f;
} // namespace

void Lfo::prepare (double newSampleRate) noexcept
{
    sampleRate = std::max (newSampleRate, 1.0);
    updateIncrement();
    reset();
}

void Lfo::setRate (float hz) noexcept
{
    // For example, 0.001 Hz becomes 0.01 and 100 Hz becomes 40.
    rate = hz < minRate ? minRate : std::min (hz, maxRate);
    updateIncrement();
}
