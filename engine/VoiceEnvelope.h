#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// An ADSR with the parameters last applied to it. Parameters are only re-applied when they
// change: juce::ADSR recomputes its release rate from the sustain level on every update, which
// would cut a releasing note short if the same parameters were applied again each block.
struct VoiceEnvelope
{
    void setSampleRate (double sampleRate) noexcept
    {
        adsr.setSampleRate (sampleRate);
        ratesNeedUpdate = true; // the rates follow the new sample rate at the next apply
    }

    void apply (const juce::ADSR::Parameters& parameters) noexcept
    {
        if (! ratesNeedUpdate && parameters.attack == appliedParameters.attack
            && parameters.decay == appliedParameters.decay && parameters.sustain == appliedParameters.sustain
            && parameters.release == appliedParameters.release)
            return;

        appliedParameters = parameters;
        adsr.setParameters (parameters);
        ratesNeedUpdate = false;
    }

    juce::ADSR adsr;
    juce::ADSR::Parameters appliedParameters;
    bool ratesNeedUpdate = true;
};
