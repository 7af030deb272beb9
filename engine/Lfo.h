#pragma once

// Low-frequency oscillator: 0 sine, 1 triangle, 2 square, each in -1..1.
class Lfo
{
public:
    void prepare (double newSampleRate) noexcept;
    void reset() noexcept { phase = 0.0f; }
    void setWave (int newWave) noexcept { wave = newWave; }
    void setRate (float hz) noexcept;
    float nextSample() noexcept;

    float getRate() const noexcept { return rate; }

private:
    double sampleRate = 44100.0;
    float rate = 5.0f;
    float phase = 0.0f;
    int wave = 0;
};
