#pragma once

// Band-limited (PolyBLEP) oscillator: 0 sine, 1 triangle, 2 saw, 3 square.
class Oscillator
{
public:
    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;
    void setWave (int newWave) noexcept { wave = newWave; }
    void setFrequency (float hz) noexcept;
    float nextSample() noexcept;
    float polyBlep (float t) const noexcept;

    float getFrequency() const noexcept { return frequency; }
    float getPhase() const noexcept { return phase; }
    float getTriangleState() const noexcept { return triangleState; }

private:
    void updateIncrement() noexcept { increment = frequency / (float) sampleRate; }

    double sampleRate = 44100.0;
    float frequency = 440.0f;
    float phase = 0.0f;
    float triangleState = 0.0f;
    int wave = 2;
    float increment = 440.0f / 44100.0f; // frequency / sample rate, kept with both
};
