/*
 * Renders one note of the synthesiser and mixes it into the output buffer. prepareVoice has to run
 * first so that the oscillators, LFO, envelopes and filter know the sample rate. startNote resets
 * all of that state and starts both envelopes. The MIDI callbacks and setHostBpm only store values
 * in atomics, which renderNextBlock reads once per call. Each call gathers the parameters (read
 * through ParameterSource, which holds on to the last finite value) into a CallSettings. It then
 * renders 256-sample chunks through a renderSamples instance specialised for the LFO's target, and
 * adds each chunk to every channel.
 */
#include "engine/SynthVoice.h"

#include "engine/SynthSound.h"

#include <cmath>

namespace
{
// These match the rounded lfo.destination value; any other value leaves the LFO with no target.
enum LfoDestination { pitchDestination = 0, filterDestination = 1, amplitudeDestination = 2 };

constexpr float mixScale = 0.55f;              // headroom for two oscillators and noise
constexpr float filterEnvelopeRangeHz = 10000.0f;
constexpr float pressureRangeHz = 3500.0f;
constexpr float lfoFilterRangeHz = 4000.0f;
constexpr float lfoPitchRangeSemitones = 2.0f;
constexpr float minCutoffHz = 20.0f;
// At 48 kHz this caps the cutoff at 21,600 Hz, below the 24,000 Hz Nyquist limit.
constexpr double maxCutoffRatio = 0.45;        // of the sample rate
constexpr double minTempo = 30.0, maxTempo = 300.0;

// Switch parameters arrive as floats, and anything above one half counts as on.
bool isOn (float value) noexcept { return value > 0.5f; }

// LFO cycles per beat. At 120 BPM (2 beats a second), index 4 (1/16) gives 8 Hz and index 5 (1/8T)
// gives 6 Hz. Any index outside 0 to 5 gives one cycle per beat.
float getDivisionFactor (int divisionIndex) noexcept
{
    switch (divisionIndex)
    {
        case 0: return 0.25f; // 1 bar
        case 1: return 0.5f;  // 1/2
        case 2: return 1.0f;  // 1/4
        case 3: return 2.0f;  // 1/8
        case 4: return 4.0f;  // 1/16
        case 5: return 3.0f;  // 1/8T
        default: return 1.0f;
    }
}
} // namespace

// Looks the parameter up once. The read here seeds lastFinite with the current value, if that
// value is finite.
SynthVoice::ParameterSource::ParameterSource (juce::AudioProcessorValueTreeState& tree, const char* parameterId)
    : value (tree.getRawParameterValue (parameterId))
{
    read();
}

// An ID the tree does not know leaves a null pointer, which reads as zero. A NaN or infinite value
// is replaced by the last finite one, so it never reaches the oscillators, filter or envelopes.
float SynthVoice::ParameterSource::read() const noexcept
{
    if (value == nullptr)
        return 0.0f;

    if (const float v = value->load (std::memory_order_relaxed); std::isfinite (v))
        lastFinite = v;

    return lastFinite;
}

SynthVoice::Parameters::Parameters (juce::AudioProcessorValueTreeState& tree)
    : osc1Wave (tree, "osc1.wave"),
      osc1Octave (tree, "osc1.octave"),
      osc1Semitone (tree, "osc1.semitone"),
      osc1Fine (tree, "osc1.fine"),
      osc1Level (tree, "osc1.level"),
      osc1On (tree, "osc1.on"),
      osc2Wave (tree, "osc2.wave"),
      osc2Octave (tree, "osc2.octave"),
      osc2Semitone (tree, "osc2.semitone"),
      osc2Fine (tree, "osc2.fine"),
      osc2Level (tree, "osc2.level"),
      osc2On (tree, "osc2.on"),
      noiseLevel (tree, "noise.level"),
      filterType (tree, "filter.type"),
      filterCutoff (tree, "filter.cutoff"),
      filterResonance (tree, "filter.resonance"),
      filterEnvAmount (tree, "filter.envAmount"),
      ampAttack (tree, "amp.attack"),
      ampDecay (tree, "amp.decay"),
      ampSustain (tree, "amp.sustain"),
      ampRelease (tree, "amp.release"),
      fenvAttack (tree, "fenv.attack"),
      fenvDecay (tree, "fenv.decay"),
      fenvSustain (tree, "fenv.sustain"),
      fenvRelease (tree, "fenv.release"),
      lfoWave (tree, "lfo.wave"),
      lfoRate (tree, "lfo.rate"),
      lfoSync (tree, "lfo.sync"),
      lfoDivision (tree, "lfo.division"),
      lfoAmount (tree, "lfo.amount"),
      lfoDestination (tree, "lfo.destination")
{
}

// Every voice shares the tree, so each one reads the same parameter values.
SynthVoice::SynthVoice (juce::AudioProcessorValueTreeState& tree) : parameters (tree) {}

// Only SynthSound is played; any other sound is refused.
bool SynthVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<SynthSound*> (sound) != nullptr;
}

void SynthVoice::prepareVoice (double newSampleRate, int samplesPerBlock)
{
    // A host that reports no sample rate must not make the filter or envelopes divide by zero.
    sampleRate = juce::jmax (1.0, newSampleRate);
    // Recomputed with the rate, because renderSamples clamps every cutoff to this.
    maxCutoff = (float) (sampleRate * maxCutoffRatio);
    osc1.prepare (sampleRate);
    osc2.prepare (sampleRate);
    lfo.prepare (sampleRate);
    ampEnvelope.setSampleRate (sampleRate);
    filterEnvelope.setSampleRate (sampleRate);
    filter.prepare (sampleRate, samplesPerBlock);
}

// Stores the four performance values that the next renderNextBlock call reads.
void SynthVoice::setPerformanceState (float bendSemitones, float wheel, float expressionLevel,
                                      float pressureLevel) noexcept
{
    performance.set (bendSemitones, wheel, expressionLevel, pressureLevel);
}

// Keeps the synced LFO rate finite and bounded: a host reporting 0 BPM gives 30, and one reporting
// 1,000 gives 300.
void SynthVoice::setHostBpm (double bpm) noexcept
{
    hostBpm.store (bpm < minTempo ? minTempo : juce::jmin (maxTempo, bpm), std::memory_order_relaxed);
}

// For example, at 120 BPM with division index 2 (1/4) the LFO runs at 2 Hz.
float SynthVoice::getSyncedLfoRate() const noexcept
{
    const auto beatsPerSecond = (float) (hostBpm.load (std::memory_order_relaxed) / 60.0);
    return beatsPerSecond * getDivisionFactor (juce::roundToInt (readParameter (parameters.lfoDivision)));
}

// Called at note start and at every render call, so envelope and filter changes take effect at
// block boundaries.
void SynthVoice::updateVoiceParameters() noexcept
{
    ampEnvelope.apply ({ readParameter (parameters.ampAttack), readParameter (parameters.ampDecay),
                         readParameter (parameters.ampSustain), readParameter (parameters.ampRelease) });
    filterEnvelope.apply ({ readParameter (parameters.fenvAttack), readParameter (parameters.fenvDecay),
                            readParameter (parameters.fenvSustain), readParameter (parameters.fenvRelease) });
    // The float choice is truncated to a mode index.
    filter.setMode ((int) readParameter (parameters.filterType));
    filter.setResonance (readParameter (parameters.filterResonance));
}

void SynthVoice::startNote (int midiNoteNumber, float newVelocity, juce::SynthesiserSound*,
                            int currentPitchWheelPosition)
{
    // Equal temperament around A4: note 69 gives 440 Hz and note 81 gives 880 Hz.
    noteFrequency = (float) (440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0));
    velocity = newVelocity;
    // The note starts at the pitch the wheel already holds, not at the centre.
    performance.pitchBendSemitones.store (pitchWheelToSemitones (currentPitchWheelPosition), std::memory_order_relaxed);

    // A stolen voice must not carry its old phases, filter memory or envelope stage into the new
    // note.
    osc1.reset();
    osc2.reset();
    lfo.reset();
    filter.reset();
    ampEnvelope.adsr.reset();
    filterEnvelope.adsr.reset();

    // Applied before noteOn so that the attack uses the current envelope settings.
    updateVoiceParameters();
    ampEnvelope.adsr.noteOn();
    filterEnvelope.adsr.noteOn();
}

void SynthVoice::stopNote (float, bool allowTailOff)
{
    // With tail-off, both envelopes go into release; renderNextBlock frees the voice once the
    // amplitude envelope ends.
    if (allowTailOff)
    {
        ampEnvelope.adsr.noteOff();
        filterEnvelope.adsr.noteOff();
        return;
    }

    // A hard stop frees the voice at once and silences both envelopes.
    clearCurrentNote();
    ampEnvelope.adsr.reset();
    filterEnvelope.adsr.reset();
}

void SynthVoice::pitchWheelMoved (int newPitchWheelValue)
{
    performance.pitchBendSemitones.store (pitchWheelToSemitones (newPitchWheelValue), std::memory_order_relaxed);
}

// CC 1 is the mod wheel, and CC 7 and CC 11 both set expression. Every other controller is
// ignored.
void SynthVoice::controllerMoved (int controllerNumber, int newControllerValue)
{
    const float value = midiValueToUnit (newControllerValue);

    if (controllerNumber == 1)
        performance.modWheel.store (value, std::memory_order_relaxed);
    else if (controllerNumber == 7 || controllerNumber == 11)
        performance.expression.store (value, std::memory_order_relaxed);
}

void SynthVoice::aftertouchChanged (int newAftertouchValue)
{
    performance.pressure.store (midiValueToUnit (newAftertouchValue), std::memory_order_relaxed);
}

// Channel pressure and polyphonic aftertouch share one value, so the last of either wins.
void SynthVoice::channelPressureChanged (int newChannelPressureValue)
{
    performance.pressure.store (midiValueToUnit (newChannelPressureValue), std::memory_order_relaxed);
}

void SynthVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    // A free voice leaves the buffer untouched.
    if (getCurrentlyPlayingNote() < 0)
        return;

    updateVoiceParameters();

    osc1.setWave ((int) readParameter (parameters.osc1Wave));
    osc2.setWave ((int) readParameter (parameters.osc2Wave));
    lfo.setWave ((int) readParameter (parameters.lfoWave));
    // When synced, the free rate is ignored and the rate follows the host tempo.
    lfo.setRate (isOn (readParameter (parameters.lfoSync)) ? getSyncedLfoRate() : readParameter (parameters.lfoRate));

    const float lfoAmount = readParameter (parameters.lfoAmount);
    const int destination = (int) readParameter (parameters.lfoDestination);

    // The controllers only change between rendering calls (the synthesiser splits blocks at events).
    const float modAmount = juce::jlimit (0.0f, 1.0f, lfoAmount + performance.modWheel.load (std::memory_order_relaxed));

    CallSettings settings;
    settings.osc1On = isOn (readParameter (parameters.osc1On));
    settings.osc2On = isOn (readParameter (parameters.osc2On));
    settings.osc1Level = readParameter (parameters.osc1Level);
    settings.osc2Level = readParameter (parameters.osc2Level);
    settings.noiseLevel = readParameter (parameters.noiseLevel);
    settings.modAmount = modAmount;
    // With the amplitude LFO, the gain factor is 1 when the LFO reads 1 and 1 - modAmount when it
    // reads -1. At full modulation the gain dips to silence and never rises above the envelope's
    // level.
    settings.amplitudeBase = 1.0f - modAmount * 0.5f;
    settings.envAmount = readParameter (parameters.filterEnvAmount);
    settings.baseCutoff = readParameter (parameters.filterCutoff);
    // Full pressure opens the cutoff by up to 3,500 Hz.
    settings.pressureCutoff = performance.pressure.load (std::memory_order_relaxed) * pressureRangeHz;
    // Tuning in semitones, with fine in cents. For example, octave -1, semitone 7 and fine 50 give
    // -12 + 7 + 0.5 = -4.5.
    settings.tune1 = readParameter (parameters.osc1Octave) * 12.0f + readParameter (parameters.osc1Semitone)
                     + readParameter (parameters.osc1Fine) / 100.0f;
    settings.tune2 = readParameter (parameters.osc2Octave) * 12.0f + readParameter (parameters.osc2Semitone)
                     + readParameter (parameters.osc2Fine) / 100.0f;
    settings.bend = performance.pitchBendSemitones.load (std::memory_order_relaxed);
    settings.expression = performance.expression.load (std::memory_order_relaxed);
    // NaN equals nothing, so the first pitch-modulated sample of a call always sets both
    // frequencies. The cached exponents then persist across chunks, because settings is passed by
    // reference.
    settings.exponent1 = settings.exponent2 = std::numeric_limits<float>::quiet_NaN();

    // With no modulation the LFO's value is multiplied by zero wherever it goes, which leaves the
    // pitch, the cutoff (at least 20 Hz) and the gain exactly as they are: it only has to move on.
    LfoTarget target = LfoTarget::none;

    // Zero modulation keeps the target at none whatever the destination, which takes the cheapest
    // loop.
    if (modAmount != 0.0f)
    {
        if (destination == pitchDestination)
            target = LfoTarget::pitch;
        else if (destination == filterDestination)
            target = LfoTarget::filter;
        else if (destination == amplitudeDestination)
            target = LfoTarget::amplitude;
    }

    // Without the LFO on the pitch, the frequencies hold for the whole call.
    if (target != LfoTarget::pitch)
    {
        // The LFO's share of the offset is zero here; only the bend moves the pitch.
        const float pitchOffset = 0.0f + settings.bend;
        osc1.setFrequency (noteFrequency * std::exp2 ((settings.tune1 + pitchOffset) / 12.0f));
        osc2.setFrequency (noteFrequency * std::exp2 ((settings.tune2 + pitchOffset) / 12.0f));
    }

    // The voice's samples go to a scratch block first, then into every channel alike.
    constexpr int chunkSize = 256;
    float chunk[chunkSize];
    const int numChannels = outputBuffer.getNumChannels();
    float* const* channels = outputBuffer.getArrayOfWritePointers();

    // Blocks of any length fit the fixed stack buffer, which is 256 floats at a time.
    for (int done = 0; done < numSamples; done += chunkSize)
    {
        const int count = juce::jmin (chunkSize, numSamples - done);

        switch (target)
        {
            case LfoTarget::none: renderSamples<LfoTarget::none> (chunk, count, settings); break;
            case LfoTarget::pitch: renderSamples<LfoTarget::pitch> (chunk, count, settings); break;
            case LfoTarget::filter: renderSamples<LfoTarget::filter> (chunk, count, settings); break;
            case LfoTarget::amplitude: renderSamples<LfoTarget::amplitude> (chunk, count, settings); break;
        }

        for (int channel = 0; channel < numChannels; ++channel)
        {
            // Adds rather than overwrites, because other voices mix into the same buffer; every
            // channel gets the same mono signal.
            float* destinationSamples = channels[channel] + startSample + done;

            for (int i = 0; i < count; ++i)
                destinationSamples[i] += chunk[i];
        }
    }

    // Checked after rendering, so a released note frees its voice in the call where its tail ends.
    if (! ampEnvelope.adsr.isActive())
        clearCurrentNote();
}

// Runs the signal chain on copies of the oscillators, LFO and envelopes, and writes them back at
// the end. The target is fixed at compile time, so each instance carries only the modulation it
// needs.
template <SynthVoice::LfoTarget target>
void SynthVoice::renderSamples (float* out, int numSamples, CallSettings& s) noexcept
{
    // The signal blocks run on local copies, which the compiler can keep in registers; the
    // members would have to go through memory at every sample. The filter holds JUCE's stages,
    // whose state lives on the heap, so it is used in place (copying it would allocate).
    Oscillator o1 = osc1, o2 = osc2;
    Lfo modulator = lfo;
    VoiceFilter& f = filter;
    juce::ADSR ampAdsr = ampEnvelope.adsr, filterAdsr = filterEnvelope.adsr;

    for (int i = 0; i < numSamples; ++i)
    {
        float l = 0.0f;

        // With no target the LFO still advances, so its phase is right when modulation resumes.
        if constexpr (target == LfoTarget::none)
            modulator.advance();
        else
            l = modulator.nextSample();

        if constexpr (target == LfoTarget::pitch)
        {
            // At full modulation the LFO bends the pitch by up to two semitones either way, on top
            // of the wheel.
            const float pitchOffset = l * s.modAmount * lfoPitchRangeSemitones + s.bend;

            // pow2 is only worth computing when the exponent moves.
            if (const float e1 = (s.tune1 + pitchOffset) / 12.0f; e1 != s.exponent1)
            {
                o1.setFrequency (noteFrequency * std::exp2 (e1));
                s.exponent1 = e1;
            }

            if (const float e2 = (s.tune2 + pitchOffset) / 12.0f; e2 != s.exponent2)
            {
                o2.setFrequency (noteFrequency * std::exp2 (e2));
                s.exponent2 = e2;
            }
        }

        float mix = 0.0f;

        if (s.osc1On)
            mix = o1.nextSample() * s.osc1Level;

        if (s.osc2On)
            mix += o2.nextSample() * s.osc2Level;

        // Noise is scaled to between -1 and 1 before its level is applied.
        if (s.noiseLevel > 0.0f)
            mix += (2.0f * noise.nextFloat() - 1.0f) * s.noiseLevel;

        mix *= mixScale;

        const float filterEnv = filterAdsr.getNextSample();
        // For example, an envelope at 1 with envAmount 0.5, a 1,000 Hz base and no pressure gives
        // 6,000 Hz.
        float cutoff = (filterEnv * s.envAmount * filterEnvelopeRangeHz + s.baseCutoff) + s.pressureCutoff;

        // Full modulation moves the cutoff by up to 4,000 Hz either way.
        if constexpr (target == LfoTarget::filter)
            cutoff += l * s.modAmount * lfoFilterRangeHz;

        // Clamped to between 20 Hz and maxCutoff, so a negative envelope amount or a deep LFO
        // swing never stalls the filter or pushes it past its range.
        f.setCutoff (cutoff < minCutoffHz ? minCutoffHz : juce::jmin (cutoff, maxCutoff));
        const float y = f.filterSample (mix);

        // Velocity and expression scale the amplitude envelope directly, so an expression of zero
        // silences the voice.
        float gain = ampAdsr.getNextSample() * velocity * s.expression;

        if constexpr (target == LfoTarget::amplitude)
            gain = (l * s.modAmount * 0.5f + s.amplitudeBase) * gain;

        out[i] = y * gain;
    }

    // The filter was used in place, so only the copied blocks have to be stored back.
    osc1 = o1;
    osc2 = o2;
    lfo = modulator;
    ampEnvelope.adsr = ampAdsr;
    filterEnvelope.adsr = filterAdsr;
}
