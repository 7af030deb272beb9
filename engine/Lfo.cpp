#include "engine/Lfo.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float minRate = 0.01f, maxRate = 40.0f;
} // namespace

void Lfo::prepare (double newSampleRate) noexcept
{
    sampleRate = std::max (newSampleRate, 1.0);
    reset();
}

void Lfo::setRate (float hz) noexcept
{
    rate = hz < minRate ? minRate : std::min (hz, maxRate);
}

float Lfo::nextSample() noexcept
{
    const float p = phase;
    float value = 0.0f;

    switch (wave)
    {
        case 0: value = std::sin (p * twoPi); break;
        case 1: value = 1.0f - std::abs (p - 0.5f) * 4.0f; break;
        case 2: value = p < 0.5f ? 1.0f : -1.0f; break;
        default: break;
    }

    phase += rate / (float) sampleRate;

    if (phase >= 1.0f)
        phase -= 1.0f;

    return value;
}
