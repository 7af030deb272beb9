/*
 * A Processor owns a Performance, which keeps controller values between blocks, and Voices, a
 * juce::Synthesiser of eight Voice objects that all read one parameter tree. Each block it scans
 * the MIDI, applies the mono rule, pushes tempo and controller values to every voice, lets the
 * synthesiser render, then ramps the master volume and soft-clips each sample. A Voice mixes two
 * Oscillators and noise, filters the mix under a filter Envelope and an Lfo, and scales it by the
 * amp Envelope. Processor::prepare must come before process, since it sets every voice's sample
 * rate and the master ramp.
 */
#pragma once

// The sound engine computed the plain way, written from its description and nothing else: every
// parameter looked up by identifier at each rendering call, both filter stages handed the cutoff
// (and so recomputing their coefficients) at every sample, a power of 2 for both oscillators at
// every sample, every branch taken inside the sample loop. The render-equivalence test holds the
// real engine to this, sample for sample and bit for bit.

#include "engine/SynthSound.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace reference
{
// Maps the 14-bit wheel, centred on 8192, to at most 2 semitones either way: 0 gives -2, 8192
// gives 0, 16383 about 1.9998.
inline float wheelToSemitones (int wheel)
{
    return std::clamp ((float) (wheel - 8192) / 8192.0f * 2.0f, -2.0f, 2.0f);
}

inline float midiToUnit (int value)
{
    return std::clamp ((float) value / 127.0f, 0.0f, 1.0f);
}

// Phase runs over [0, 1) and advances by frequency / sampleRate per sample; wave 0 is sine, 1
// triangle, 2 saw, 3 square, and any other value gives silence while the phase still advances.
class Oscillator
{
public:
    void prepare (double newSampleRate)
    {
        sampleRate = std::max (newSampleRate, 1.0);
        reset();
    }

    void reset()
    {
        phase = 0.0f;
        triangleState = 0.0f;
    }

    void setWave (int newWave) { wave = newWave; }

    void setFrequency (float hz)
    {
        // Frequency stays within [1, 0.45 * sampleRate], 19845 Hz at 44.1 kHz, so the step dt is
        // at most 0.45, the two polyBlep regions never overlap and one subtraction wraps the
        // phase.
        frequency = hz < 1.0f ? 1.0f : std::min (hz, (float) (0.45 * sampleRate));
    }

    // Smooths a jump at the phase wrap: within dt after it, 2x - x*x - 1 rises from -1 to 0, and
    // within dt before it, x*x + 2x + 1 rises from 0 to 1; t = dt / 2 gives -0.25.
    float polyBlep (float t) const
    {
        const float dt = frequency / (float) sampleRate;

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

    float nextSample()
    {
        const float dt = frequency / (float) sampleRate;
        const float p = phase;
        // Worked out at every sample because the triangle integrates it: naive ±1, a correction at
        // the rise at p = 0, and the same correction subtracted at the fall at p = 0.5 by shifting
        // the phase half a cycle.
        const float square = ((p < 0.5f ? 1.0f : -1.0f) + polyBlep (p)) - polyBlep (std::fmod (p + 0.5f, 1.0f));
        float value = 0.0f;

        switch (wave)
        {
            case 0: value = std::sin (p * 6.2831855f); break;
            case 1:
                // A leaky integrator of the square: over half a period, 1 / (2 dt) samples, steps
                // of 4 dt add up to 2, a swing from -1 to 1, and the 0.995 factor lets any offset
                // decay.
                triangleState = square * dt * 4.0f + triangleState * 0.995f;
                value = std::clamp (triangleState, -1.0f, 1.0f);
                break;
            case 2: value = (2.0f * p - 1.0f) - polyBlep (p); break;
            case 3: value = square; break;
            default: break;
        }

        phase += dt;

        if (phase >= 1.0f)
            phase -= 1.0f;

        return value;
    }

private:
    double sampleRate = 44100.0;
    float frequency = 440.0f;
    float phase = 0.0f;
    float triangleState = 0.0f;
    int wave = 2;
};

// Unsmoothed shapes over a phase in [0, 1): wave 0 sine, 1 triangle, 2 square, any other value 0;
// the rate stays within 0.01 to 40 Hz.
class Lfo
{
public:
    void prepare (double newSampleRate)
    {
        sampleRate = std::max (newSampleRate, 1.0);
        reset();
    }

    void reset() { phase = 0.0f; }
    void setWave (int newWave) { wave = newWave; }
    void setRate (float hz) { rate = hz < 0.01f ? 0.01f : std::min (hz, 40.0f); }

    float nextSample()
    {
        const float p = phase;
        float value = 0.0f;

        switch (wave)
        {
            case 0: value = std::sin (p * 6.2831855f); break;
            // The triangle starts at its low point: p = 0 gives -1, p = 0.25 gives 0, p = 0.5
            // gives 1.
            case 1: value = 1.0f - std::abs (p - 0.5f) * 4.0f; break;
            case 2: value = p < 0.5f ? 1.0f : -1.0f; break;
            default: break;
        }

        phase += rate / (float) sampleRate;

        if (phase >= 1.0f)
            phase -= 1.0f;

        return value;
    }

private:
    double sampleRate = 44100.0;
    float rate = 5.0f;
    float phase = 0.0f;
    int wave = 0;
};

// Two JUCE state-variable stages; both get every cutoff and resonance, whichever mode is used.
class Filter
{
public:
    using Stage = juce::dsp::StateVariableTPTFilter<float>;

    void prepare (double sampleRate, int samplesPerBlock)
    {
        const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) std::max (1, samplesPerBlock), 1 };
        stage1.prepare (spec);
        stage2.prepare (spec);
        reset();
    }

    void reset()
    {
        stage1.reset();
        stage2.reset();
    }

    void setMode (int newMode)
    {
        mode = newMode;
        // Mode 2 is one highpass stage, mode 0 two lowpass stages in series, and any other mode
        // one lowpass; stage2 is tuned in every mode but only mode 0 feeds it.
        stage1.setType (mode == 2 ? Stage::Type::highpass : Stage::Type::lowpass);
        stage2.setType (Stage::Type::lowpass);
    }

    void setCutoff (float hz)
    {
        stage1.setCutoffFrequency (hz);
        stage2.setCutoffFrequency (hz);
    }

    void setResonance (float resonance)
    {
        stage1.setResonance (resonance);
        stage2.setResonance (resonance);
    }

    float filterSample (float x)
    {
        const float y = stage1.processSample (0, x);
        return mode == 0 ? stage2.processSample (0, y) : y;
    }

private:
    Stage stage1, stage2;
    int mode = 0;
};

// juce::ADSR given its parameters only when they differ from the ones it last got (or the sample
// rate changed since), so that a release runs over its own release time.
struct Envelope
{
    void setSampleRate (double sampleRate)
    {
        adsr.setSampleRate (sampleRate);
        sampleRateChanged = true;
    }

    void apply (const juce::ADSR::Parameters& p)
    {
        // The flag starts true, so the first call and the first after each setSampleRate always
        // pass the parameters on.
        if (sampleRateChanged || p.attack != applied.attack || p.decay != applied.decay
            || p.sustain != applied.sustain || p.release != applied.release)
        {
            applied = p;
            adsr.setParameters (p);
            sampleRateChanged = false;
        }
    }

    juce::ADSR adsr;
    juce::ADSR::Parameters applied;
    bool sampleRateChanged = true;
};

class Voice : public juce::SynthesiserVoice
{
public:
    explicit Voice (juce::AudioProcessorValueTreeState& treeToUse) : tree (treeToUse) {}

    bool canPlaySound (juce::SynthesiserSound* sound) override { return dynamic_cast<SynthSound*> (sound) != nullptr; }

    void prepareVoice (double newSampleRate, int samplesPerBlock)
    {
        sampleRate = newSampleRate;
        maxCutoff = (float) (sampleRate * 0.45);
        osc1.prepare (sampleRate);
        osc2.prepare (sampleRate);
        lfo.prepare (sampleRate);
        ampEnvelope.setSampleRate (sampleRate);
        filterEnvelope.setSampleRate (sampleRate);
        filter.prepare (sampleRate, samplesPerBlock);
    }

    void setPerformanceState (float bend, float wheel, float expressionLevel, float pressureLevel)
    {
        pitchBendSemitones = std::clamp (bend, -2.0f, 2.0f);
        modWheel = std::clamp (wheel, 0.0f, 1.0f);
        expression = std::clamp (expressionLevel, 0.0f, 1.0f);
        pressure = std::clamp (pressureLevel, 0.0f, 1.0f);
    }

    void setHostBpm (double bpm) { hostBpm = std::clamp (bpm, 30.0, 300.0); }
    void setNoiseSeed (juce::int64 seed) { noise.setSeed (seed); }

    // Note 69 is 440 Hz and every 12 notes double it, so 57 gives 220 Hz; everything is reset and
    // the parameters applied before noteOn, so the envelopes start fresh with the current times.
    void startNote (int note, float newVelocity, juce::SynthesiserSound*, int wheel) override
    {
        noteFrequency = (float) (440.0 * std::pow (2.0, (note - 69) / 12.0));
        velocity = newVelocity;
        pitchBendSemitones = wheelToSemitones (wheel);
        osc1.reset();
        osc2.reset();
        lfo.reset();
        filter.reset();
        ampEnvelope.adsr.reset();
        filterEnvelope.adsr.reset();
        updateVoiceParameters();
        ampEnvelope.adsr.noteOn();
        filterEnvelope.adsr.noteOn();
    }

    // With tail-off the envelopes enter release and the note is cleared only in renderNextBlock
    // once the amp envelope goes idle; without it the voice is freed at once.
    void stopNote (float, bool allowTailOff) override
    {
        if (allowTailOff)
        {
            ampEnvelope.adsr.noteOff();
            filterEnvelope.adsr.noteOff();
            return;
        }

        clearCurrentNote();
        ampEnvelope.adsr.reset();
        filterEnvelope.adsr.reset();
    }

    void pitchWheelMoved (int value) override { pitchBendSemitones = wheelToSemitones (value); }

    // CC 1 is the mod wheel; CC 7 and CC 11 both set the same expression level, the later message
    // winning.
    void controllerMoved (int controller, int value) override
    {
        if (controller == 1)
            modWheel = midiToUnit (value);
        else if (controller == 7 || controller == 11)
            expression = midiToUnit (value);
    }

    void aftertouchChanged (int value) override { pressure = midiToUnit (value); }
    void channelPressureChanged (int value) override { pressure = midiToUnit (value); }

    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override
    {
        if (getCurrentlyPlayingNote() < 0)
            return;

        updateVoiceParameters();
        osc1.setWave ((int) read ("osc1.wave"));
        osc2.setWave ((int) read ("osc2.wave"));
        lfo.setWave ((int) read ("lfo.wave"));
        lfo.setRate (read ("lfo.sync") > 0.5f ? syncedLfoRate() : read ("lfo.rate"));

        const bool osc1On = read ("osc1.on") > 0.5f;
        const bool osc2On = read ("osc2.on") > 0.5f;
        const float osc1Level = read ("osc1.level");
        const float osc2Level = read ("osc2.level");
        const float noiseLevel = read ("noise.level");
        const float lfoAmount = read ("lfo.amount");
        const int destination = (int) read ("lfo.destination");
        const float envAmount = read ("filter.envAmount");
        const float baseCutoff = read ("filter.cutoff");
        // Tuning in semitones: octave -1, semitone 7 and fine 50 cents give -12 + 7 + 0.5 = -4.5.
        const float tune1 = read ("osc1.octave") * 12.0f + read ("osc1.semitone") + read ("osc1.fine") / 100.0f;
        const float tune2 = read ("osc2.octave") * 12.0f + read ("osc2.semitone") + read ("osc2.fine") / 100.0f;

        // The depth adds the mod wheel to the LFO amount and caps it at 1: 0.7 and 0.5 give 1.
        const float amount = std::clamp (lfoAmount + modWheel, 0.0f, 1.0f);
        // Centres the tremolo so its gain spans 1 - amount to 1: at amount 1, an LFO of -1 gives 0
        // and of 1 gives 1.
        const float amplitudeBase = 1.0f - amount * 0.5f;

        for (int i = 0; i < numSamples; ++i)
        {
            const float l = lfo.nextSample();
            // Destination 0 is vibrato of up to 2 semitones times the depth, added to the pitch
            // bend.
            const float offset = (destination == 0 ? l * amount * 2.0f : 0.0f) + pitchBendSemitones;
            osc1.setFrequency (noteFrequency * std::exp2 ((tune1 + offset) / 12.0f));
            osc2.setFrequency (noteFrequency * std::exp2 ((tune2 + offset) / 12.0f));

            float mix = 0.0f;

            // An oscillator that is off is not stepped, so its phase stands still until it is
            // turned on again.
            if (osc1On)
                mix = osc1.nextSample() * osc1Level;

            if (osc2On)
                mix += osc2.nextSample() * osc2Level;

            // Noise is drawn only when its level is above 0, so a zero level leaves the random
            // sequence untouched.
            if (noiseLevel > 0.0f)
                mix += (2.0f * noise.nextFloat() - 1.0f) * noiseLevel;

            mix = mix * 0.55f;

            const float e = filterEnvelope.adsr.getNextSample();
            // Envelope, base cutoff and pressure add in hertz: e = 0.5, envAmount 0.4, base 1000
            // and pressure 0 give 3000 Hz.
            float cutoff = (e * envAmount * 10000.0f + baseCutoff) + pressure * 3500.0f;

            if (destination == 1)
                cutoff += l * amount * 4000.0f;

            if (cutoff < 20.0f)
                cutoff = 20.0f;
            else
                cutoff = std::min (cutoff, maxCutoff);

            filter.setCutoff (cutoff);
            const float y = filter.filterSample (mix);

            float gain = ampEnvelope.adsr.getNextSample() * velocity * expression;

            if (destination == 2)
                gain = (l * amount * 0.5f + amplitudeBase) * gain;

            // The voice is mono: the same sample is added to every channel, so the voices sum.
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.getWritePointer (channel)[startSample + i] += y * gain;
        }

        // Frees the voice for the synthesiser once the amp envelope has finished, release
        // included.
        if (! ampEnvelope.adsr.isActive())
            clearCurrentNote();
    }

    using juce::SynthesiserVoice::renderNextBlock;

private:
    // An identifier missing from the tree reads as 0, so a missing switch reads as off and a
    // missing level as silence.
    float read (const char* id) const
    {
        const auto* value = tree.getRawParameterValue (id);
        return value != nullptr ? value->load() : 0.0f;
    }

    void updateVoiceParameters()
    {
        ampEnvelope.apply ({ read ("amp.attack"), read ("amp.decay"), read ("amp.sustain"), read ("amp.release") });
        filterEnvelope.apply ({ read ("fenv.attack"), read ("fenv.decay"), read ("fenv.sustain"), read ("fenv.release") });
        filter.setMode ((int) read ("filter.type"));
        filter.setResonance (read ("filter.resonance"));
    }

    // Division index to cycles per beat: 120 bpm is 2 beats a second, so division 3 gives 4 Hz,
    // and an index outside 0..5 gives one cycle per beat.
    float syncedLfoRate() const
    {
        float factor = 1.0f;

        switch (juce::roundToInt (read ("lfo.division")))
        {
            case 0: factor = 0.25f; break;
            case 1: factor = 0.5f; break;
            case 2: factor = 1.0f; break;
            case 3: factor = 2.0f; break;
            case 4: factor = 4.0f; break;
            case 5: factor = 3.0f; break;
            default: break;
        }

        return (float) (hostBpm / 60.0) * factor;
    }

    juce::AudioProcessorValueTreeState& tree;
    Oscillator osc1, osc2;
    Lfo lfo;
    Envelope ampEnvelope, filterEnvelope;
    Filter filter;
    juce::Random noise;
    double sampleRate = 44100.0;
    float noteFrequency = 440.0f;
    float velocity = 0.0f;
    float pitchBendSemitones = 0.0f, modWheel = 0.0f, expression = 1.0f, pressure = 0.0f;
    double hostBpm = 120.0;
    float maxCutoff = 20000.0f;
};

// The MIDI performance values as the processor keeps them between blocks.
struct Performance
{
    float bend = 0.0f, wheel = 0.0f, expression = 1.0f, pressure = 0.0f;

    // The block's controller events in order; the last of each kind wins.
    void scan (const juce::MidiBuffer& midi)
    {
        for (const auto event : midi)
        {
            const auto* d = event.data;
            // The channel nibble is dropped, so messages on every channel update the same values.
            const int status = d[0] & 0xf0;

            // Pitch bend sends its low 7 bits first, so bytes 0x00, 0x40 give 8192, no bend;
            // polyphonic aftertouch (value in the third byte) and channel pressure (in the second)
            // both set the one pressure value.
            if (status == 0xe0)
                bend = wheelToSemitones (d[2] * 128 + d[1]);
            else if (status == 0xb0 && d[1] == 1)
                wheel = midiToUnit (d[2]);
            else if (status == 0xb0 && (d[1] == 7 || d[1] == 11))
                expression = midiToUnit (d[2]);
            else if (status == 0xa0)
                pressure = midiToUnit (d[2]);
            else if (status == 0xd0)
                pressure = midiToUnit (d[1]);
        }
    }
};

// Eight voices in a juce::Synthesiser, given the performance values and the tempo at every block
// as the processor gives them.
template <typename VoiceType>
struct Voices
{
    static constexpr int count = 8;

    // The synthesiser owns the sound and the voices; voice i's noise is seeded with noiseSeed + i,
    // so the voices' noise differs from one another yet repeats for a given seed.
    Voices (juce::AudioProcessorValueTreeState& tree, juce::int64 noiseSeed)
    {
        synth.addSound (new SynthSound());

        for (int i = 0; i < count; ++i)
        {
            auto* voice = new VoiceType (tree);
            voice->setNoiseSeed (noiseSeed + i);
            synth.addVoice (voice);
        }

        synth.setNoteStealingEnabled (true);
    }

    void prepare (double sampleRate, int samplesPerBlock)
    {
        synth.setCurrentPlaybackSampleRate (sampleRate);

        for (int i = 0; i < count; ++i)
            voice (i).prepareVoice (sampleRate, samplesPerBlock);
    }

    void push (const Performance& performance, double bpm)
    {
        for (int i = 0; i < count; ++i)
        {
            voice (i).setPerformanceState (performance.bend, performance.wheel, performance.expression,
                                           performance.pressure);
            voice (i).setHostBpm (bpm);
        }
    }

    VoiceType& voice (int index) { return *static_cast<VoiceType*> (synth.getVoice (index)); }

    juce::Synthesiser synth;
};

// The processor's block: controllers, mono rule, voices, then the master stage per channel.
class Processor
{
public:
    Processor (juce::AudioProcessorValueTreeState& treeToUse, juce::int64 noiseSeed)
        : tree (treeToUse), voices (treeToUse, noiseSeed)
    {
    }

    void prepare (double sampleRate, int samplesPerBlock)
    {
        voices.prepare (sampleRate, samplesPerBlock);
        // Volume changes ramp linearly over 20 ms, 882 samples at 44.1 kHz, and the ramp starts at
        // the current value.
        masterGain.reset (sampleRate, 0.02);
        masterGain.setCurrentAndTargetValue (tree.getRawParameterValue ("master.volume")->load());
    }

    // `hostTempo` is what the play head reports, if anything.
    void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, std::optional<double> hostTempo)
    {
        juce::ScopedNoDenormals noDenormals;
        // Voices add into the buffer, so it must start silent.
        buffer.clear();

        const double bpm = hostTempo.has_value() ? std::clamp (*hostTempo, 30.0, 300.0) : 120.0;
        // Scanned before rendering, so push hands every voice the block's last controller values
        // at the block's start.
        performance.scan (midi);

        // Mono mode: the block's first note-on with nonzero velocity cuts every note on its
        // channel, without tail-off, before rendering; a velocity of 0 counts as a note-off, and
        // JUCE channels are 1-based, hence the + 1.
        if (tree.getRawParameterValue ("voice.mode")->load() > 0.5f)
        {
            for (const auto event : midi)
            {
                if ((event.data[0] & 0xf0) == 0x90 && event.data[2] != 0)
                {
                    voices.synth.allNotesOff ((event.data[0] & 0x0f) + 1, false);
                    break;
                }
            }
        }

        voices.push (performance, bpm);
        voices.synth.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());

        masterGain.setTargetValue (tree.getRawParameterValue ("master.volume")->load());

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float g = masterGain.getNextValue();

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            {
                auto& x = buffer.getWritePointer (channel)[i];
                // Soft clip bounded by 0.85: g = 1 and x = 0.5 give tanh (0.7) * 0.85, about
                // 0.513.
                x = std::tanh (g * x * 1.4f) * 0.85f;
            }
        }
    }

private:
    juce::AudioProcessorValueTreeState& tree;
    Voices<Voice> voices;
    Performance performance;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> masterGain;
};
} // namespace reference
