#pragma once

#include "engine/Lfo.h"
#include "engine/Oscillator.h"
#include "engine/PerformanceState.h"
#include "engine/VoiceEnvelope.h"
#include "engine/VoiceFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>

// One note: two oscillators and noise, mixed into the filter, shaped by the amplifier envelope.
// Reads the patch from the parameter tree once per rendering call.
class SynthVoice : public juce::SynthesiserVoice
{
public:
    explicit SynthVoice (juce::AudioProcessorValueTreeState& tree);

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound,
                    int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;
    void aftertouchChanged (int newAftertouchValue) override;
    void channelPressureChanged (int newChannelPressureValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    void prepareVoice (double newSampleRate, int samplesPerBlock);
    void setPerformanceState (float bendSemitones, float wheel, float expressionLevel, float pressureLevel) noexcept;
    void setHostBpm (double bpm) noexcept;

    // Makes the noise repeatable, for comparing renders.
    void setNoiseSeed (juce::int64 seed) noexcept { noise.setSeed (seed); }

    const PerformanceState& getPerformanceState() const noexcept { return performance; }
    double getHostBpm() const noexcept { return hostBpm.load (std::memory_order_relaxed); }
    float getNoteFrequency() const noexcept { return noteFrequency; }
    float getMaxCutoff() const noexcept { return maxCutoff; }
    float getSyncedLfoRate() const noexcept;

private:
    // A raw parameter value, looked up once by identifier (null for one the tree lacks), and the
    // last finite value read from it. The processor's parameter guard keeps non-finite values out
    // of the raw values; a write racing a guarded one on another thread could still show one for
    // a moment, and a filter fed NaN stays NaN until the next note.
    struct ParameterSource
    {
        ParameterSource (juce::AudioProcessorValueTreeState& tree, const char* parameterId);
        float read() const noexcept;

        const std::atomic<float>* value;
        mutable float lastFinite = 0.0f;
    };

    struct Parameters
    {
        explicit Parameters (juce::AudioProcessorValueTreeState& tree);

        ParameterSource osc1Wave, osc1Octave, osc1Semitone, osc1Fine, osc1Level, osc1On;
        ParameterSource osc2Wave, osc2Octave, osc2Semitone, osc2Fine, osc2Level, osc2On;
        ParameterSource noiseLevel;
        ParameterSource filterType, filterCutoff, filterResonance, filterEnvAmount;
        ParameterSource ampAttack, ampDecay, ampSustain, ampRelease;
        ParameterSource fenvAttack, fenvDecay, fenvSustain, fenvRelease;
        ParameterSource lfoWave, lfoRate, lfoSync, lfoDivision, lfoAmount, lfoDestination;
    };

    // What one rendering call reads before its sample loop.
    struct CallSettings
    {
        bool osc1On, osc2On;
        float osc1Level, osc2Level, noiseLevel;
        float modAmount, amplitudeBase;
        float envAmount, baseCutoff, pressureCutoff;
        float tune1, tune2, bend;
        float expression;
        float exponent1, exponent2; // of the frequencies last set, while the LFO moves the pitch
    };

    enum class LfoTarget { none, pitch, filter, amplitude };

    static float readParameter (const ParameterSource& source) noexcept { return source.read(); }
    void updateVoiceParameters() noexcept;

    // One run of the sample loop into `out`, specialised for what the LFO moves.
    template <LfoTarget target>
    void renderSamples (float* out, int numSamples, CallSettings& settings) noexcept;

    Parameters parameters;
    Oscillator osc1, osc2;
    Lfo lfo;
    VoiceEnvelope ampEnvelope, filterEnvelope;
    VoiceFilter filter;
    juce::Random noise;
    double sampleRate = 44100.0;
    float noteFrequency = 440.0f;
    float velocity = 0.0f;
    PerformanceState performance;
    std::atomic<double> hostBpm { 120.0 };
    float maxCutoff = 20000.0f;
};
