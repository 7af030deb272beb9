#pragma once

// Measurements on rendered audio. Plain C++ so that any test program can use it.

#include <cmath>
#include <cstddef>
#include <vector>

namespace audio_analysis
{
// Fundamental frequency from the rising zero crossings (linearly interpolated) between
// `begin` and `end`; 0 when fewer than two crossings are found.
inline double estimateFrequency (const float* samples, std::size_t begin, std::size_t end, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (std::size_t i = begin + 1; i < end; ++i)
    {
        const float a = samples[i - 1], b = samples[i];

        if (a < 0.0f && b >= 0.0f)
        {
            const double position = (double) (i - 1) + (double) (-a / (b - a));

            if (first < 0.0)
                first = position;

            last = position;
            ++crossings;
        }
    }

    if (crossings < 2)
        return 0.0;

    return sampleRate * (double) (crossings - 1) / (last - first);
}

inline double estimateFrequency (const std::vector<float>& samples, double sampleRate)
{
    return estimateFrequency (samples.data(), 0, samples.size(), sampleRate);
}

inline double rms (const float* samples, std::size_t begin, std::size_t end)
{
    if (end <= begin)
        return 0.0;

    double sum = 0.0;

    for (std::size_t i = begin; i < end; ++i)
        sum += (double) samples[i] * (double) samples[i];

    return std::sqrt (sum / (double) (end - begin));
}

inline double peak (const float* samples, std::size_t begin, std::size_t end)
{
    double result = 0.0;

    for (std::size_t i = begin; i < end; ++i)
        result = std::fmax (result, std::fabs ((double) samples[i]));

    return result;
}
} // namespace audio_analysis
