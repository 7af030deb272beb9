/*
 * Filters one channel through one or two state-variable stages, sample by sample, setting each
 * stage's cutoff and resonance only when they changed. Mode 0 chains two lowpass stages, mode 2
 * runs one highpass stage, and any other mode runs one lowpass stage.
 */
#include "engine/VoiceFilter.h"

void VoiceFilter::prepare (double sampleRate, int samplesPerBlock)
{
    // A block size below 1 becomes 1, since the spec needs at least one sample.
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, samplesPerBlock), 1 };
    stage1.filter.prepare (spec);
    stage2.filter.prepare (spec);
    reset();
}

void VoiceFilter::reset() noexcept
{
    stage1.filter.reset();
    stage2.filter.reset();
}

void VoiceFilter::setMode (int newMode) noexcept
{
    mode = newMode;
    stage1.filter.setType (mode == 2 ? Stage::Type::highpass : Stage::Type::lowpass);
    stage2.filter.setType (Stage::Type::lowpass);
}

void VoiceFilter::TrackedStage::bringUpToDate (float newCutoff, float newResonance) noexcept
{
    // Both values are compared exactly, so unchanged values each sample skip the setters.
    if (newCutoff != appliedCutoff)
    {
        filter.setCutoffFrequency (newCutoff);
        appliedCutoff = newCutoff;
    }

    if (newResonance != appliedResonance)
    {
        filter.setResonance (newResonance);
        appliedResonance = newResonance;
    }
}

float VoiceFilter::filterSample (float input) noexcept
{
    stage1.bringUpToDate (cutoff, resonance);
    const float y = stage1.filter.processSample (0, input);

    if (mode != 0)
        return y;

    stage2.bringUpToDate (cutoff, resonance);
    return stage2.filter.processSample (0, y);
}
