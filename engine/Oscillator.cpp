#include "engine/Oscillator.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float maxFrequencyRatio = 0.45f;  // of the sample rate, safely below Nyquist
constexpr float triangleLeak = 0.995f;      // keeps the integrated square centred
} // namespace

void Oscillator::prepare (double newSampleRate) noexcept
{
    sampleRate = std::max (newSampleRate, 1.0);
    updateIncrement();
    reset();
}

void Oscillator::reset() noexcept
{
    phase = 0.0f;
    triangleState = 0.0f;
}

void Oscillator::setFrequency (float hz) noexcept
{
    frequency = hz < 1.0f ? 1.0f : std::min (hz, (float) (maxFrequencyRatio * sampleRate));
    updateIncrement();
}

float Oscillator::polyBlep (float t) const noexcept
{
    const float dt = increment;

    if (t < dt)
    {
        const float x = t / dt;
        return 2.0f * x - x * x - 1.0f;
    }

    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt;
        return x * x + 2.0f * x + 1.0f;
    }

    return 0.0f;
}

float Oscillator::nextSample() noexcept
{
    const float p = phase;
    float value = 0.0f;

    auto square = [this, p]
    {
        return ((p < 0.5f ? 1.0f : -1.0f) + polyBlep (p)) - polyBlep (std::fmod (p + 0.5f, 1.0f));
    };

    switch (wave)
    {
        case 0: value = std::sin (p * twoPi); break;
        case 1:
            triangleState = square() * increment * 4.0f + triangleState * triangleLeak;
            value = std::clamp (triangleState, -1.0f, 1.0f);
            break;
        case 2: value = (2.0f * p - 1.0f) - polyBlep (p); break;
        case 3: value = square(); break;
        default: break;
    }

    phase += increment;

    if (phase >= 1.0f)
        phase -= 1.0f;

    return value;
}
