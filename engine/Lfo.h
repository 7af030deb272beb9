#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// Low-frequency oscillator: 0 sine, 1 triangle, 2 square, each in -1..1.
// The sample function lives here, always inlined, so that the voice's sample loop keeps the
// phase in a register.
class Lfo
{
public:
    void prepare (double newSampleRate) noexcept;
    void reset() noexcept { phase = 0.0f; }
    void setWave (int newWave) noexcept { wave = newWave; }
    void setRate (float hz) noexcept;
    float nextSample() noexcept;

    // Moves on by one sample without computing the value, for when nothing listens to it.
    void advance() noexcept
    {
        phase += increment;

        if (phase >= 1.0f)
            phase -= 1.0f;
    }

    float getRate() const noexcept { return rate; }

private:
    void updateIncrement() noexcept { increment = rate / (float) sampleRate; }

    double sampleRate = 44100.0;
    float rate = 5.0f;
    float phase = 0.0f;
    int wave = 0;
    float increment = 5.0f / 44100.0f; // rate / sample rate, kept with both
};

forcedinline float Lfo::nextSample() noexcept
{
    constexpr float twoPi = 6.2831855f;

    const float p = phase;
    float value = 0.0f;

    switch (wave)
    {
        case 0: value = std::sin (p * twoPi); break;
        case 1: value = 1.0f - std::abs (p - 0.5f) * 4.0f; break;
        case 2: value = p < 0.5f ? 1.0f : -1.0f; break;
        default: break;
    }

    advance();
    return value;
}
