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
    // Raw parameter values, looked up once by identifier; null for an identifier the tree lacks.
    struct Parameters
    {
        explicit Parameters (juce::AudioProcessorValueTreeState& tree);

        std::atomic<float>* osc1Wave; std::atomic<float>* osc1Octave; std::atomic<float>* osc1Semitone;
        std::atomic<float>* osc1Fine; std::atomic<float>* osc1Level; std::atomic<float>* osc1On;
        std::atomic<float>* osc2Wave; std::atomic<float>* osc2Octave; std::atomic<float>* osc2Semitone;
        std::atomic<float>* osc2Fine; std::atomic<float>* osc2Level; std::atomic<float>* osc2On;
        std::atomic<float>* noiseLevel;
        std::atomic<float>* filterType; std::atomic<float>* filterCutoff; std::atomic<float>* filterResonance;
        std::atomic<float>* filterEnvAmount;
        std::atomic<float>* ampAttack; std::atomic<float>* ampDecay; std::atomic<float>* ampSustain;
        std::atomic<float>* ampRelease;
        std::atomic<float>* fenvAttack; std::atomic<float>* fenvDecay; std::atomic<float>* fenvSustain;
        std::atomic<float>* fenvRelease;
        std::atomic<float>* lfoWave; std::atomic<float>* lfoRate; std::atomic<float>* lfoSync;
        std::atomic<float>* lfoDivision; std::atomic<float>* lfoAmount; std::atomic<float>* lfoDestination;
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

    static float readParameter (const std::atomic<float>* value) noexcept;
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
