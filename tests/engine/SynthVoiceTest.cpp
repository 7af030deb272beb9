/*
 * Tests SynthVoice by rendering notes, either through VoiceRig (which exposes a voice, its
 * synthesiser and the rendered output) or through ProcessorHarness (the whole processor), and then
 * comparing sample vectors or their RMS and peak levels. Most tests build two patches that differ
 * in one setting and expect identical or proportionally scaled output, so each test isolates one
 * rule. The rules covered are cutoff clamping, oscillator phase while switched off, LFO amplitude
 * depth, tempo-synced LFO rates, stopping and releasing voices, and MIDI arriving mid-block.
 * Parameterised suites keep each rule's examples in a table of cases.
 */
#include "engine/CaldrinAudioProcessor.h"
#include "engine/ParameterLayout.h"
#include "engine/SynthVoice.h"
#include "support/AudioAnalysis.h"
#include "support/CaseName.h"
#include "support/PatchSettings.h"
#include "support/ProcessorHarness.h"
#include "support/VoiceRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>
#include "support/ParameterTreeHost.h"

namespace
{
using Event = ProcessorHarness::Event;

// Every note starts at velocity 127, so the tests always compare notes of equal velocity; the
// channel defaults to 1, which the mid-block cases rely on when they send a message on channel 2
// instead.
Event noteOn (int position, int note, int channel = 1)
{
    return { position, juce::MidiMessage::noteOn (channel, note, (juce::uint8) 127) };
}

// The harness delivers the note-off `position` samples into the render, with JUCE's default
// note-off velocity.
Event noteOff (int position, int note, int channel = 1)
{
    return { position, juce::MidiMessage::noteOff (channel, note) };
}

// Thin cast wrapper over audio_analysis::rms; callers pass sample indices that lie within the
// vector.
double rmsOf (const std::vector<float>& samples, int begin, int end)
{
    return audio_analysis::rms (samples.data(), (size_t) begin, (size_t) end);
}

// Counts voices whose isVoiceActive() is true, which includes a voice still ringing out its
// release; the release test uses it to see when the tail frees its voice.
int countActiveVoices (CaldrinAudioProcessor& processor)
{
    int active = 0;

    for (int i = 0; i < processor.getSynthesiser().getNumVoices(); ++i)
        if (processor.getSynthesiser().getVoice (i)->isVoiceActive())
            ++active;

    return active;
}

// A buffer full of a recognisable pattern, to prove that a render wrote nothing.
juce::AudioBuffer<float> patternBuffer (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);

    // Every sample differs from its neighbours and none is zero, e.g. channel 1 sample 3 holds
    // 0.25 + 0.001 x 4 = 0.254, so any cleared or overwritten sample shows.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, 0.25f + 0.001f * (float) (i + channel));

    return buffer;
}

// Compares sample by sample over a's size; b must have at least as many channels and samples,
// which holds wherever both come from the same patternBuffer call.
bool buffersEqual (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (channel, i) != b.getSample (channel, i))
                return false;

    return true;
}

// A held sine whose amplifier envelope sits at 1 after the first few samples.
const PatchSettings steadySine { { "osc1.wave", 0.0f }, { "amp.attack", 0.001f }, { "amp.sustain", 1.0f } };

//==============================================================================
TEST (VoiceMaxCutoff, IsTwentyKilohertzUntilPreparedThenFortyFivePercentOfTheRate)
{
    CaldrinAudioProcessor processor;
    SynthVoice voice (processor.parameters);

    // An unprepared voice has no sample rate yet, so its limit starts at a fixed 20 kHz.
    EXPECT_EQ (voice.getMaxCutoff(), 20000.0f);

    // Each expected value is 0.45 times the rate: 44100 gives 19845 and 96000 gives 43200. Each
    // prepare replaces the earlier limit, including the step down from 96 kHz to 22.05 kHz.
    for (const auto& [rate, expected] : { std::pair { 44100.0, 19845.0f }, std::pair { 48000.0, 21600.0f },
                                          std::pair { 96000.0, 43200.0f }, std::pair { 22050.0, 9922.5f } })
    {
        voice.prepareVoice (rate, 512);
        EXPECT_EQ (voice.getMaxCutoff(), expected) << rate;
    }
}

//==============================================================================
// A cutoff sum outside the allowed range must sound exactly like the limit it is clamped to.
struct CutoffClampCase
{
    const char* name;
    double sampleRate; // 0: the voice is never prepared
    // Settings that push the cutoff sum outside the range; only one of the two processors gets
    // them.
    PatchSettings overRange;
    // Pressure passed to setPerformanceState on the clamped voice; a value of 1 raises the cutoff
    // further on top of the envelope.
    float pressure;
    // The plain cutoff the other processor is set to, i.e. the bound the sum should be clamped to.
    float limit;
};

class VoiceCutoffClamp : public testing::TestWithParam<CutoffClampCase>
{
};

TEST_P (VoiceCutoffClamp, SoundsLikeTheLimit)
{
    const auto& c = GetParam();
    // A zero rate means the rigs are built unprepared, but the render length still needs a rate,
    // so 44.1 kHz sizes it.
    const bool prepared = c.sampleRate > 0.0;
    const double rate = prepared ? c.sampleRate : 44100.0;

    CaldrinAudioProcessor clampedPatch, limitPatch;
    applyPatchSettings (clampedPatch.parameters, c.overRange);
    applyPatchSettings (limitPatch.parameters, { { "filter.cutoff", c.limit } });
    // Confirms the parameter stores the limit unchanged; otherwise the comparison would run
    // against a different cutoff.
    ASSERT_EQ (limitPatch.parameters.getRawParameterValue ("filter.cutoff")->load(), c.limit);

    VoiceRig clamped (clampedPatch.parameters, rate, prepared), limit (limitPatch.parameters, rate, prepared);
    // Only the clamped voice gets pressure, because the limit patch must sound the plain limit.
    clamped.voice->setPerformanceState (0.0f, 0.0f, 1.0f, c.pressure);

    // Both rigs render 0.3 s of note 45, starting at sample 0.
    for (auto* rig : { &clamped, &limit })
        rig->render ((int) (0.3 * rate), { noteOn (0, 45) });

    // Rules out a trivially equal pair of silent outputs.
    EXPECT_GT (rmsOf (limit.output, 0, (int) limit.output.size()), 0.0);
    // Exact equality: clamping must feed the filter the very same cutoff, not merely a similar
    // one.
    EXPECT_EQ (clamped.output, limit.output);
}

// The unprepared voice clamps at 20 kHz, and prepared voices at 0.45 x rate. At 22.05 kHz even a
// plain 12 kHz cutoff exceeds 9922.5 and is clamped. The last case reaches the 20 Hz floor by a
// triangle LFO pulling a 20 Hz cutoff down.
INSTANTIATE_TEST_SUITE_P (
    Limits, VoiceCutoffClamp,
    testing::Values (
        CutoffClampCase { "unprepared_above_20kHz", 0.0,
                          { { "filter.cutoff", 20000.0f }, { "filter.envAmount", 1.0f }, { "fenv.sustain", 1.0f } },
                          1.0f, 20000.0f },
        CutoffClampCase { "above_045sr_at_44k1", 44100.0,
                          { { "filter.cutoff", 20000.0f }, { "filter.envAmount", 1.0f }, { "fenv.sustain", 1.0f } },
                          1.0f, 19845.0f },
        CutoffClampCase { "above_045sr_at_22k05", 22050.0, { { "filter.cutoff", 12000.0f } }, 0.0f, 9922.5f },
        // A triangle LFO starts at its bottom: for the first seconds the sum is far below 20 Hz.
        CutoffClampCase { "below_20Hz", 44100.0,
                          { { "filter.cutoff", 20.0f }, { "lfo.wave", 1.0f }, { "lfo.rate", 0.05f },
                            { "lfo.amount", 1.0f }, { "lfo.destination", 1.0f } },
                          0.0f, 20.0f }),
    CaseName());

//==============================================================================
class VoiceOscillatorOff : public testing::TestWithParam<const char*>
{
};

// Switched on later, an oscillator carries on from the phase it had when switched off, as if no
// time had passed: the output then equals a note whose oscillator was on from the start.
TEST_P (VoiceOscillatorOff, KeepsItsPhase)
{
    // The patch is built around whichever oscillator the case names, with both oscillators off at
    // first.
    const juce::String osc = GetParam();
    const PatchSettings patch { { "osc1.on", 0.0f }, { "osc2.on", 0.0f }, { osc + ".wave", 0.0f },
                                { osc + ".level", 0.8f }, { "amp.attack", 0.001f }, { "amp.sustain", 1.0f } };
    // The oscillator stays off for 1000 samples, then plays 2000 samples switched on; the first
    // 200 samples of each tone are skipped while the early note's amp envelope rises.
    constexpr int offSamples = 1000, length = 2000, settled = 200;

    CaldrinAudioProcessor latePatch, earlyPatch;
    applyPatchSettings (latePatch.parameters, patch);
    applyPatchSettings (earlyPatch.parameters, patch);
    // earlyPatch differs only in having the oscillator on from the start.
    applyPatchSettings (earlyPatch.parameters, { { osc + ".on", 1.0f } });

    VoiceRig late (latePatch.parameters), early (earlyPatch.parameters);
    late.render (offSamples, { noteOn (0, 69) });
    // With both oscillators off, the held note must be exactly silent.
    EXPECT_EQ (audio_analysis::peak (late.output.data(), 0, late.output.size()), 0.0);

    // The oscillator is switched on between two renders while the late note is still held.
    applyPatchSettings (latePatch.parameters, { { osc + ".on", 1.0f } });
    late.render (length);
    early.render (length, { noteOn (0, 69) });

    // Both slices hold 1800 samples: late from 1200 to 3000 and early from 200 to 2000. Each slice
    // therefore starts 200 samples after its oscillator began sounding.
    const std::vector<float> lateTone (late.output.begin() + offSamples + settled, late.output.end());
    const std::vector<float> earlyTone (early.output.begin() + settled, early.output.end());
    EXPECT_GT (audio_analysis::peak (earlyTone.data(), 0, earlyTone.size()), 0.1);
    // Exact equality means no phase advanced during the 1000 switched-off samples.
    EXPECT_EQ (lateTone, earlyTone);
}

INSTANTIATE_TEST_SUITE_P (Oscillators, VoiceOscillatorOff, testing::Values ("osc1", "osc2"));

//==============================================================================
struct LfoAmplitudeCase
{
    // Added to the mod wheel amount before the depth is capped at 1.
    float amount;
    float modWheel;
    double lowLevel; // the level in the second half of each LFO cycle, relative to the first
};

class VoiceLfoAmplitude : public testing::TestWithParam<LfoAmplitudeCase>
{
};

// A square LFO on the amplitude: full level for the first half of each cycle, then 1 - amount
// (the amount plus the mod wheel, at most 1).
TEST_P (VoiceLfoAmplitude, LowersTheSecondHalfOfEachCycle)
{
    const auto c = GetParam();
    CaldrinAudioProcessor patch;
    applyPatchSettings (patch.parameters, steadySine);
    // At 2 Hz each cycle lasts 22050 samples, so the full-level half covers samples 0 to 11025 and
    // the lowered half covers 11025 to 22050.
    applyPatchSettings (patch.parameters, { { "lfo.wave", 2.0f }, { "lfo.rate", 2.0f }, { "lfo.amount", c.amount },
                                            { "lfo.destination", 2.0f } });

    VoiceRig rig (patch.parameters);
    // The mod wheel is the second argument; its value adds to the LFO amount.
    rig.voice->setPerformanceState (0.0f, c.modWheel, 1.0f, 0.0f);
    rig.render (44100, { noteOn (0, 69) }); // two cycles of 0.5 s

    for (int cycle = 0; cycle < 2; ++cycle)
    {
        // The windows stay clear of the edges of each half: 2205 to 8820 is 0.05 s to 0.2 s, and
        // 13230 to 19845 is 0.3 s to 0.45 s.
        const int start = cycle * 22050;
        const double high = rmsOf (rig.output, start + 2205, start + 8820);
        const double low = rmsOf (rig.output, start + 13230, start + 19845);
        EXPECT_GT (high, 0.1);
        // The ratio must match within 0.005. For example, amount 0.3 plus wheel 0.2 gives depth
        // 0.5, so the low half sits at half the high level.
        EXPECT_NEAR (low / high, c.lowLevel, 0.005) << "cycle " << cycle;

        if (c.lowLevel == 0.0) // silent, not merely quiet
        {
            // The range 11100 to 22000 lies just inside the low half (11025 to 22050), leaving a
            // few samples for the step.
            EXPECT_EQ (audio_analysis::peak (rig.output.data(), (size_t) start + 11100, (size_t) start + 22000), 0.0);
        }
    }
}

// The last cases show the cap: the wheel alone at 1 gives full depth, and 0.8 + 0.7 = 1.5 is held
// to 1, so the low half is silent.
INSTANTIATE_TEST_SUITE_P (Amounts, VoiceLfoAmplitude,
                          testing::Values (LfoAmplitudeCase { 1.0f, 0.0f, 0.0 }, LfoAmplitudeCase { 0.5f, 0.0f, 0.5 },
                                           LfoAmplitudeCase { 0.25f, 0.0f, 0.75 },
                                           LfoAmplitudeCase { 0.0f, 1.0f, 0.0 },
                                           LfoAmplitudeCase { 0.3f, 0.2f, 0.5 },
                                           LfoAmplitudeCase { 0.8f, 0.7f, 0.0 }));

//==============================================================================
// A tree holding nothing but an LFO division over a wider range than the real choice, so that the
// voice can be handed divisions the real layout never produces.
juce::AudioProcessorValueTreeState::ParameterLayout makeDivisionOnlyLayout()
{
    // The range runs from -10 to 10 in steps of 0.1 with default 2, so the cases can set
    // fractional and out-of-range divisions under the same id the voice reads.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "lfo.division", 1 }, "Division",
                                                             juce::NormalisableRange<float> (-10.0f, 10.0f, 0.1f), 2.0f));
    return layout;
}

struct SyncedRateCase
{
    float division;
    double bpm;
    double heldBpm;
    float expectedHz;
};

class VoiceSyncedLfoRate : public testing::TestWithParam<SyncedRateCase>
{
};

TEST_P (VoiceSyncedLfoRate, FollowsTheTempoAndTheRoundedDivision)
{
    const auto c = GetParam();
    // ParameterTreeHost supplies the processor that the value tree state is built on; the voice
    // reads only lfo.division from it.
    ParameterTreeHost processor ("DivisionOnly", makeDivisionOnlyLayout());
    setPlainParameterValue (processor.tree, "lfo.division", c.division);
    // Confirms the value survived the 0.1 step of the range before the rate is checked.
    ASSERT_FLOAT_EQ (processor.tree.getRawParameterValue ("lfo.division")->load(), c.division);

    SynthVoice voice (processor.tree);
    voice.setHostBpm (c.bpm);

    // The held tempo is clamped: 20 bpm becomes 30 and 400 becomes 300.
    EXPECT_EQ (voice.getHostBpm(), c.heldBpm);
    EXPECT_FLOAT_EQ (voice.getSyncedLfoRate(), c.expectedHz);
}

// At 120 bpm a beat lasts 0.5 s, so 1/4 gives 2 Hz, a bar of four beats 0.5 Hz, 1/16 8 Hz and 1/8T
// 6 Hz. Fractional divisions round to the nearest choice, and out-of-range ones fall back to one
// cycle per beat. At 90 bpm, 1/8 gives 1.5 x 2 = 3 Hz.
INSTANTIATE_TEST_SUITE_P (
    Divisions, VoiceSyncedLfoRate,
    testing::Values (SyncedRateCase { 0.0f, 120.0, 120.0, 0.5f },   // 1 bar
                     SyncedRateCase { 1.0f, 120.0, 120.0, 1.0f },   // 1/2
                     SyncedRateCase { 2.0f, 120.0, 120.0, 2.0f },   // 1/4
                     SyncedRateCase { 3.0f, 120.0, 120.0, 4.0f },   // 1/8
                     SyncedRateCase { 4.0f, 120.0, 120.0, 8.0f },   // 1/16
                     SyncedRateCase { 5.0f, 120.0, 120.0, 6.0f },   // 1/8T
                     SyncedRateCase { 6.0f, 120.0, 120.0, 2.0f },   // beyond the choices: one per beat
                     SyncedRateCase { -1.0f, 120.0, 120.0, 2.0f },
                     SyncedRateCase { 4.4f, 120.0, 120.0, 8.0f },   // rounded to 1/16
                     SyncedRateCase { 4.6f, 120.0, 120.0, 6.0f },   // rounded to 1/8T
                     SyncedRateCase { 2.0f, 20.0, 30.0, 0.5f },     // tempo clamped
                     SyncedRateCase { 4.0f, 400.0, 300.0, 20.0f },
                     SyncedRateCase { 3.0f, 90.0, 90.0, 3.0f }));

//==============================================================================
TEST (VoiceStop, WithoutTailOffFreesTheVoiceAtOnceAndItRendersNothing)
{
    CaldrinAudioProcessor patch;
    VoiceRig rig (patch.parameters);

    // A voice that never started must not touch the buffer at all.
    auto untouched = patternBuffer (256);
    auto buffer = untouched;
    rig.voice->renderNextBlock (buffer, 0, 256);
    EXPECT_TRUE (buffersEqual (buffer, untouched)) << "a voice that never played";

    rig.render (4410, { noteOn (0, 69) });
    ASSERT_TRUE (rig.voice->isVoiceActive());

    // With allowTailOff false the voice must be cleared inside this call, with no release.
    rig.synth.noteOff (1, 69, 0.5f, false);
    EXPECT_FALSE (rig.voice->isVoiceActive());
    EXPECT_EQ (rig.voice->getCurrentlyPlayingNote(), -1);

    // Renders 200 samples starting at sample 10, showing that a freed voice writes nowhere, not
    // only at the start of the buffer.
    rig.voice->renderNextBlock (buffer, 10, 200);
    EXPECT_TRUE (buffersEqual (buffer, untouched));

    // Only the samples rendered after the stop are checked.
    const auto before = rig.output.size();
    rig.render (1024);
    EXPECT_EQ (audio_analysis::peak (rig.output.data(), before, rig.output.size()), 0.0);
}

//==============================================================================
// Released with tail-off, a note rings on from the level it had over the release time, at every
// rendering call in between, and only then frees its voice.
struct ReleaseCase
{
    const char* name;
    int factoryPreset;
    PatchSettings settings;
    double releaseAtSeconds;
    double releaseSeconds;
};

class VoiceRelease : public testing::TestWithParam<ReleaseCase>
{
};

TEST_P (VoiceRelease, RingsOutOverTheReleaseTimeThenFreesTheVoice)
{
    const auto& c = GetParam();
    CaldrinAudioProcessor processor;
    // The factory preset is applied first and the case's overrides on top of it.
    processor.loadFactoryPreset (c.factoryPreset);
    applyPatchSettings (processor.parameters, c.settings);

    ProcessorHarness harness (processor, 44100.0, 512);
    // For example, 0.5 s and 1.1 s give a note-off at sample 22050 and a release of 48510 samples.
    const int offAt = (int) (c.releaseAtSeconds * 44100.0);
    const int releaseLength = (int) (c.releaseSeconds * 44100.0);

    // The render stops 882 samples (20 ms) before the release should end, so the voice must still
    // count as active there.
    harness.render (offAt + releaseLength - 882, { noteOn (0, 69), noteOff (offAt, 69) });
    EXPECT_EQ (countActiveVoices (processor), 1) << "still releasing 20 ms before the end";

    // Another 100 ms is enough for the tail to end and free the voice.
    harness.render (4410);
    EXPECT_EQ (countActiveVoices (processor), 0);

    const auto& out = harness.left;
    int lastSounding = -1;

    for (int i = 0; i < (int) out.size(); ++i)
        if (out[(size_t) i] != 0.0f)
            lastSounding = i;

    // The tail runs from the note-off to just after the last nonzero left sample and must be
    // within 1 ms of the release time.
    const double tailSeconds = (lastSounding + 1 - offAt) / 44100.0;
    EXPECT_NEAR (tailSeconds, c.releaseSeconds, 0.001);

    // No step at the note-off, and a straight fade: half the level halfway through.
    const double atRelease = rmsOf (out, offAt, offAt + 441);
    // Compares 10 ms windows of 441 samples on each side of the note-off; equal levels within 5%
    // mean the level does not jump.
    EXPECT_NEAR (atRelease / rmsOf (out, offAt - 441, offAt), 1.0, 0.05);
    const int halfway = offAt + releaseLength / 2;
    // A straight fade to zero is at half level in its middle, measured over 441 samples centred
    // there.
    EXPECT_NEAR (rmsOf (out, halfway - 220, halfway + 221) / atRelease, 0.5, 0.05);

    // After the release, every voice, not only the one that played, must leave a buffer untouched.
    for (int i = 0; i < processor.getSynthesiser().getNumVoices(); ++i)
    {
        auto untouched = patternBuffer (128);
        auto buffer = untouched;
        processor.getSynthesiser().getVoice (i)->renderNextBlock (buffer, 0, 128);
        EXPECT_TRUE (buffersEqual (buffer, untouched)) << "voice " << i;
    }
}

// Factory preset 15 is released mid-decay at 0.5 s, and preset 0 while sustaining. The last case
// has a 1 s attack released at 0.3 s, so its release starts from a partial level.
INSTANTIATE_TEST_SUITE_P (
    Envelopes, VoiceRelease,
    testing::Values (
        // Amp sustain 0, decay 1.35 s, release 1.1 s: released while still decaying.
        ReleaseCase { "prism_bell_mid_decay", 15, {}, 0.5, 1.1 },
        ReleaseCase { "init_patch_sustaining", 0, {}, 0.5, 0.18 },
        ReleaseCase { "during_attack", 0, { { "amp.attack", 1.0f }, { "amp.sustain", 0.5f }, { "amp.release", 0.25f } },
                      0.3, 0.25 }),
    CaseName());

//==============================================================================
// MIDI reaching a playing voice in the middle of a block changes what it plays from that sample.
struct MidBlockControllerCase
{
    const char* name;
    juce::MidiMessage message;
    double levelAfter;      // relative to the same note without the message
    // Allowed error on the level ratio; 0 together with a levelAfter of 1 demands sample-exact
    // equality.
    double tolerance;
};

class VoiceMidBlockController : public testing::TestWithParam<MidBlockControllerCase>
{
};

TEST_P (VoiceMidBlockController, TakesEffectAtItsSample)
{
    const auto& c = GetParam();
    // The message lands at sample 2100 of an 8192-sample render, and the 441 samples (10 ms) after
    // it are skipped before levels are compared.
    constexpr int at = 2100, length = 8192, settle = 441;

    // A 1760 Hz sine two octaves above a 440 Hz 12 dB low-pass: -24 dB until the cutoff moves.
    const PatchSettings patch { { "osc1.wave", 0.0f },       { "amp.attack", 0.001f },
                                { "amp.sustain", 1.0f },     { "filter.type", 1.0f },
                                { "filter.cutoff", 440.0f }, { "filter.resonance", 0.707f } };
    CaldrinAudioProcessor withMessage, without;
    applyPatchSettings (withMessage.parameters, patch);
    applyPatchSettings (without.parameters, patch);

    VoiceRig rig (withMessage.parameters), reference (without.parameters);
    // The case's message follows the note-on, at sample `at`.
    rig.render (length, { noteOn (0, 93), { at, c.message } });
    reference.render (length, { noteOn (0, 93) });

    // Before the message, both outputs match sample for sample.
    EXPECT_TRUE (std::equal (rig.output.begin(), rig.output.begin() + at, reference.output.begin()));

    // A message that must be ignored leaves the whole output identical.
    if (c.tolerance == 0.0 && c.levelAfter == 1.0)
    {
        EXPECT_EQ (rig.output, reference.output);
        return;
    }

    if (c.levelAfter == 0.0)
    {
        // Volume 0 must give exact silence from the message on, not just a low level.
        EXPECT_EQ (audio_analysis::peak (rig.output.data(), at, length), 0.0);
    }

    // RMS of the remaining samples after settling, relative to the same note without the message.
    const double ratio = rmsOf (rig.output, at + settle, length) / rmsOf (reference.output, at + settle, length);
    EXPECT_NEAR (ratio, c.levelAfter, c.tolerance);
}

// Controller 7 (volume) at 0 silences the note, and 11 (expression) at 64 scales it to 64/127.
// Controllers 10 and 74, pressure on another key and messages on channel 2 change nothing. Channel
// pressure and key pressure on the sounding note both open the filter.
INSTANTIATE_TEST_SUITE_P (
    Messages, VoiceMidBlockController,
    testing::Values (
        MidBlockControllerCase { "volume_0", juce::MidiMessage::controllerEvent (1, 7, 0), 0.0, 0.0 },
        MidBlockControllerCase { "expression_64", juce::MidiMessage::controllerEvent (1, 11, 64), 64.0 / 127.0, 1.0e-4 },
        MidBlockControllerCase { "pan_ignored", juce::MidiMessage::controllerEvent (1, 10, 0), 1.0, 0.0 },
        MidBlockControllerCase { "cutoff_controller_ignored", juce::MidiMessage::controllerEvent (1, 74, 127), 1.0, 0.0 },
        // +3500 Hz of cutoff lets the tone through: about +24 dB.
        MidBlockControllerCase { "channel_pressure", juce::MidiMessage::channelPressureChange (1, 127), 15.0, 3.0 },
        MidBlockControllerCase { "key_pressure_on_the_note", juce::MidiMessage::aftertouchChange (1, 93, 127), 15.0, 3.0 },
        MidBlockControllerCase { "key_pressure_on_another_key", juce::MidiMessage::aftertouchChange (1, 60, 127), 1.0,
                                 0.0 },
        MidBlockControllerCase { "other_channel", juce::MidiMessage::controllerEvent (2, 7, 0), 1.0, 0.0 }),
    CaseName());
} // namespace
