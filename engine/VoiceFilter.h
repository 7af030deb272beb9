#pragma once

#include <juce_dsp/juce_dsp.h>

// Two of JUCE's state-variable (TPT) stages. Mode 0: low-pass 24 dB (both stages), 1: low-pass 12 dB,
// 2: high-pass 12 dB (first stage only); any other mode behaves as 1.
//
// A stage's coefficients depend only on its cutoff and resonance, so each stage recomputes them
// only when one of those changed since it last did, and the second stage catches up only when it
// is next used. The output is the same as updating both stages at every sample.
class VoiceFilter
{
public:
    void prepare (double sampleRate, int samplesPerBlock);
    void reset() noexcept;
    void setMode (int newMode) noexcept;
    void setCutoff (float hz) noexcept { cutoff = hz; }
    void setResonance (float newResonance) noexcept { resonance = newResonance; }
    float filterSample (float input) noexcept;

    int getMode() const noexcept { return mode; }

private:
    using Stage = juce::dsp::StateVariableTPTFilter<float>;

    struct TrackedStage
    {
        void bringUpToDate (float cutoff, float resonance) noexcept;

        Stage filter;
        float appliedCutoff = filter.getCutoffFrequency();
        float appliedResonance = filter.getResonance();
    };

    TrackedStage stage1, stage2;
    int mode = 0;
    float cutoff = stage1.appliedCutoff;
    float resonance = stage1.appliedResonance;
};
