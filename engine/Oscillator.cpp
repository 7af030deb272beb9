#include "engine/Oscillator.h"

namespace
{
constexpr double maxFrequencyRatio = 0.45; // of the sample rate, safely below Nyquist
} // namespace

void Oscillator::prepare (double newSampleRate) noexcept
{
    sampleRate = std::max (newSampleRate, 1.0);
    maxFrequency = (float) (maxFrequencyRatio * sampleRate);
    updateIncrement();
    reset();
}

void Oscillator::reset() noexcept
{
    phase = 0.0f;
    triangleState = 0.0f;
}
