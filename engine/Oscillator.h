#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

// Band-limited (PolyBLEP) oscillator: 0 sine, 1 triangle, 2 saw, 3 square.
// The sample functions live here, always inlined, so that the voice's sample loop keeps the
// oscillator's state in registers.
class Oscillator
{
public:
    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;
    void setWave (int newWave) noexcept { wave = newWave; }
    void setFrequency (float hz) noexcept
    {
        frequency = hz < 1.0f ? 1.0f : std::min (hz, maxFrequency);
        updateIncrement();
    }

    float nextSample() noexcept;
    float polyBlep (float t) const noexcept;

    float getFrequency() const noexcept { return frequency; }
    float getPhase() const noexcept { return phase; }
    float getTriangleState() const noexcept { return triangleState; }

private:
    void updateIncrement() noexcept { increment = frequency / (float) sampleRate; }
    float squareAt (float p) const noexcept;

    double sampleRate = 44100.0;
    float frequency = 440.0f;
    float phase = 0.0f;
    float triangleState = 0.0f;
    int wave = 2;
    float increment = 440.0f / 44100.0f;  // frequency / sample rate, kept with both
    float maxFrequency = 19845.0f;        // 0.45 x sample rate, kept with it
};

forcedinline float Oscillator::polyBlep (float t) const noexcept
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

forcedinline float Oscillator::squareAt (float p) const noexcept
{
    // fmod (p + 0.5, 1), exactly: the phase stays in 0..1, so the sum is below 2 and the
    // subtraction is exact.
    const float q = p + 0.5f;
    return ((p < 0.5f ? 1.0f : -1.0f) + polyBlep (p)) - polyBlep (q >= 1.0f ? q - 1.0f : q);
}

forcedinline float Oscillator::nextSample() noexcept
{
    constexpr float twoPi = 6.2831855f;
    constexpr float triangleLeak = 0.995f; // keeps the integrated square centred

    const float p = phase;
    float value = 0.0f;

    switch (wave)
    {
        case 0: value = std::sin (p * twoPi); break;
        case 1:
            triangleState = squareAt (p) * increment * 4.0f + triangleState * triangleLeak;
            value = std::clamp (triangleState, -1.0f, 1.0f);
            break;
        case 2: value = (2.0f * p - 1.0f) - polyBlep (p); break;
        case 3: value = squareAt (p); break;
        default: break;
    }

    phase += increment;

    if (phase >= 1.0f)
        phase -= 1.0f;

    return value;
}
