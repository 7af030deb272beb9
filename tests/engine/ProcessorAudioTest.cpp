/*
 * Renders the processor through test harnesses and checks what comes out against numbers worked
 * out by hand. The checks cover heard pitch against note and tuning, pitch wheel range, filter
 * slopes, channel and key pressure on the cutoff, controller handling, host tempo clamping,
 * tempo-synced LFO gating, the mono rule, the master saturation stage and its volume ramp, the
 * scope ring, and panic. Small helpers build MIDI events at sample positions within one render
 * call. ProcessorHarness runs the whole processor and appends each call's left and right output to
 * its vectors. VoiceRig renders the voices' sum from the same parameter tree, so the master stage
 * can be checked sample for sample through masterStage and recoveredGain.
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
#include <cmath>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace
{
using Event = ProcessorHarness::Event;

// Velocity defaults to the maximum of 127 and channel to 1. The position is the sample offset from
// the start of the render call that receives the event.
Event noteOn (int position, int note, int channel = 1, juce::uint8 velocity = 127)
{
    return { position, juce::MidiMessage::noteOn (channel, note, velocity) };
}

Event noteOff (int position, int note, int channel = 1)
{
    return { position, juce::MidiMessage::noteOff (channel, note) };
}

Event controller (int position, int number, int value, int channel = 1)
{
    return { position, juce::MidiMessage::controllerEvent (channel, number, value) };
}

// The value runs from 0 to 16383 with 8192 as centre. The PitchWheel cases show a bend of (value -
// 8192) / 4096 semitones.
Event pitchWheel (int position, int value, int channel = 1)
{
    return { position, juce::MidiMessage::pitchWheel (channel, value) };
}

// Equal-tempered offset from 440 Hz. For example, 7 semitones gives 440 * 2^(7/12) ≈ 659.26 Hz and
// -9.2 gives about 257.0 Hz.
double a4Shifted (double semitones)
{
    return 440.0 * std::pow (2.0, semitones / 12.0);
}

double rmsOf (const std::vector<float>& samples, int begin, int end)
{
    return audio_analysis::rms (samples.data(), (size_t) begin, (size_t) end);
}

// Only voices that cast to SynthVoice are returned, so the per-voice checks below skip any other
// voice type.
std::vector<SynthVoice*> synthVoices (CaldrinAudioProcessor& processor)
{
    std::vector<SynthVoice*> voices;

    for (int i = 0; i < processor.getSynthesiser().getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<SynthVoice*> (processor.getSynthesiser().getVoice (i)))
            voices.push_back (voice);

    return voices;
}

// (channel, note) of every busy voice, releasing ones included.
std::multiset<std::pair<int, int>> soundingNotes (CaldrinAudioProcessor& processor)
{
    std::multiset<std::pair<int, int>> notes;

    // A voice that reports more than one channel is inserted once for each. The multiset keeps
    // duplicates, so two voices on the same note both count.
    for (auto* voice : synthVoices (processor))
        if (voice->isVoiceActive())
            for (int channel = 1; channel <= 16; ++channel)
                if (voice->isPlayingChannel (channel))
                    notes.insert ({ channel, voice->getCurrentlyPlayingNote() });

    return notes;
}

// The master stage as the user hears it: tanh of the gain-scaled signal, in single precision.
float masterStage (float gain, float x)
{
    // The output magnitude stays below 0.85 because tanh stays below 1. The anchor: gain 1 and x 1
    // give tanh(1.4) * 0.85 ≈ 0.75255.
    return std::tanh (gain * x * 1.4f) * 0.85f;
}

// The gain that turned the voices' sum x into the output y.
double recoveredGain (float x, float y)
{
    // Inverts masterStage in double precision. It divides by x, so callers only use it where |x| >
    // 0.05, far enough from zero for 1e-4 accuracy.
    return std::atanh ((double) y / 0.85) / (1.4 * (double) x);
}

// Reports the tempo it is given, or no tempo, or no position at all.
struct TestPlayHead final : juce::AudioPlayHead
{
    // An empty Optional stands for a host that gives no position. Otherwise the position's bpm is
    // whatever bpm holds, which may itself be empty.
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! reportsPosition)
            return {};

        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }

    // When false, getPosition returns no position at all.
    bool reportsPosition = true;
    // When empty, the reported position carries no tempo.
    juce::Optional<double> bpm;
};

// A held sine at a level low enough for the master stage to be linear within 0.1 %.
const PatchSettings quietSine { { "osc1.wave", 0.0f },
                                { "amp.attack", 0.001f },
                                { "amp.sustain", 1.0f },
                                { "master.volume", 0.05f } };

//==============================================================================
struct HeardPitchCase
{
    const char* name;
    int note;
    // Applied to the fresh processor before rendering.
    PatchSettings settings;
    // Sent at position 0 ahead of the note-on, so the note starts already bent. 8192 is centre.
    int wheel;
    double sampleRate;
    double expectedHz;
    // Render length. The frequency is estimated from 0.1 s to the end.
    double seconds;
    // Allowed error in Hz.
    double tolerance;
};

class HeardPitch : public testing::TestWithParam<HeardPitchCase>
{
};

TEST_P (HeardPitch, MatchesTheNoteAndTuning)
{
    const auto& c = GetParam();
    CaldrinAudioProcessor processor;
    applyPatchSettings (processor.parameters, c.settings);

    ProcessorHarness harness (processor, c.sampleRate);
    harness.render ((int) (c.seconds * c.sampleRate), { pitchWheel (0, c.wheel), noteOn (0, c.note) });

    // Skips the first tenth of a second so the attack and filter have settled before the frequency
    // is measured.
    const auto settled = (size_t) (0.1 * c.sampleRate);
    EXPECT_NEAR (audio_analysis::estimateFrequency (harness.left.data(), settled, harness.left.size(), c.sampleRate),
                 c.expectedHz, c.tolerance);
}

// Oscillator 1 set to a sine; every other setting stays at its default.
const PatchSettings sineOsc1 { { "osc1.wave", 0.0f } };

// Tuning adds up in semitones. octave_semitone_and_fine is 12 - 5 + 0.25 = 7.25. osc2_own_tuning
// is -12 + 3 - 0.2 = -9.2 with oscillator 1 off. At 48 kHz, note 127 raised two octaves (about
// 50175 Hz) stops at 0.45 * 48000 = 21600 Hz.
INSTANTIATE_TEST_SUITE_P (
    Notes, HeardPitch,
    testing::Values (
        HeardPitchCase { "sine_A4", 69, sineOsc1, 8192, 44100.0, 440.0, 1.0, 0.002 },
        HeardPitchCase { "sine_C4", 60, sineOsc1, 8192, 44100.0, 261.6256, 1.0, 0.002 },
        HeardPitchCase { "saw_A4", 69, {}, 8192, 44100.0, 440.0, 1.0, 0.01 },
        HeardPitchCase { "saw_C4", 60, {}, 8192, 44100.0, 261.6256, 1.0, 0.01 },
        HeardPitchCase { "sine_A4_48k", 69, sineOsc1, 8192, 48000.0, 440.0, 1.0, 0.002 },
        HeardPitchCase { "octave_up", 69, { { "osc1.wave", 0.0f }, { "osc1.octave", 1.0f } }, 8192, 44100.0, 880.0, 1.0, 0.005 },
        HeardPitchCase { "two_octaves_down", 69, { { "osc1.wave", 0.0f }, { "osc1.octave", -2.0f } }, 8192, 44100.0, 110.0,
                         1.0, 0.002 },
        HeardPitchCase { "fifth_up", 69, { { "osc1.wave", 0.0f }, { "osc1.semitone", 7.0f } }, 8192, 44100.0,
                         a4Shifted (7.0), 1.0, 0.005 },
        HeardPitchCase { "twelve_semitones_down", 69, { { "osc1.wave", 0.0f }, { "osc1.semitone", -12.0f } }, 8192, 44100.0,
                         220.0, 1.0, 0.002 },
        HeardPitchCase { "fine_plus_50_cents", 69, { { "osc1.wave", 0.0f }, { "osc1.fine", 50.0f } }, 8192, 44100.0,
                         a4Shifted (0.5), 1.0, 0.005 },
        HeardPitchCase { "fine_minus_100_cents", 69, { { "osc1.wave", 0.0f }, { "osc1.fine", -100.0f } }, 8192, 44100.0,
                         a4Shifted (-1.0), 1.0, 0.005 },
        HeardPitchCase { "octave_semitone_and_fine", 69,
                         { { "osc1.wave", 0.0f }, { "osc1.octave", 1.0f }, { "osc1.semitone", -5.0f }, { "osc1.fine", 25.0f } },
                         8192, 44100.0, a4Shifted (7.25), 1.0, 0.005 },
        HeardPitchCase { "osc2_own_tuning", 69,
                         { { "osc1.on", 0.0f }, { "osc2.on", 1.0f }, { "osc2.level", 0.8f }, { "osc2.wave", 0.0f },
                           { "osc2.octave", -1.0f }, { "osc2.semitone", 3.0f }, { "osc2.fine", -20.0f } },
                         8192, 44100.0, a4Shifted (-9.2), 1.0, 0.005 },
        // 8.18 Hz, 37 semitones and the whole bend down would be 0.86 Hz: the oscillator stops at 1 Hz.
        HeardPitchCase { "below_1Hz_plays_1Hz", 0,
                         { { "osc1.wave", 0.0f }, { "osc1.octave", -2.0f }, { "osc1.semitone", -12.0f }, { "osc1.fine", -100.0f } },
                         0, 44100.0, 1.0, 3.5, 0.002 },
        // 12543.85 Hz two octaves up would alias to 6075 Hz: the oscillator stops at 0.45 x 44100.
        HeardPitchCase { "above_045sr_plays_19845Hz", 127,
                         { { "osc1.wave", 0.0f }, { "osc1.octave", 2.0f }, { "filter.cutoff", 20000.0f } },
                         8192, 44100.0, 19845.0, 1.0, 2.0 },
        HeardPitchCase { "above_045sr_plays_21600Hz_at_48k", 127,
                         { { "osc1.wave", 0.0f }, { "osc1.octave", 2.0f }, { "filter.cutoff", 20000.0f } },
                         8192, 48000.0, 21600.0, 1.0, 2.0 }),
    CaseName());

//==============================================================================
struct PitchWheelCase
{
    int wheel;
    // Expected bend, compared exactly, so each value must be an exact binary fraction.
    float semitones;
};

class PitchWheel : public testing::TestWithParam<PitchWheelCase>
{
};

TEST_P (PitchWheel, BendsByUpToTwoSemitones)
{
    const auto [wheel, semitones] = GetParam();
    CaldrinAudioProcessor processor;
    applyPatchSettings (processor.parameters, sineOsc1);

    ProcessorHarness harness (processor);
    harness.render (44100, { pitchWheel (0, wheel), noteOn (0, 69) });

    // The bend is mirrored into the processor's performance state and into every voice's own copy.
    EXPECT_EQ (processor.getPerformanceState().pitchBendSemitones.load(), semitones);

    for (auto* voice : synthVoices (processor))
        EXPECT_EQ (voice->getPerformanceState().pitchBendSemitones.load(), semitones);

    // Measured from sample 4410, after the first 0.1 s.
    EXPECT_NEAR (audio_analysis::estimateFrequency (harness.left.data(), 4410, harness.left.size(), 44100.0),
                 a4Shifted (semitones), 0.002);
}

// 4096 gives (4096 - 8192) / 4096 = -1. The top value 16383 gives 8191 / 4096 = 1.999755859375, so
// an upward bend never quite reaches +2 semitones.
INSTANTIATE_TEST_SUITE_P (Positions, PitchWheel,
                          testing::Values (PitchWheelCase { 0, -2.0f }, PitchWheelCase { 4096, -1.0f },
                                           PitchWheelCase { 8192, 0.0f }, PitchWheelCase { 12288, 1.0f },
                                           PitchWheelCase { 16383, 1.999755859375f }));

//==============================================================================
struct FilterModeCase
{
    const char* name;
    // From the case names: 0 is the 24 dB low-pass, 1 the 12 dB low-pass, 2 the high-pass.
    int type;
    float cutoff;
    // MIDI note of the test tone. 93 is 1760 Hz, 69 is 440 Hz, 45 is 110 Hz.
    int note;
    double expectedDb; // relative to the same tone through the open 12 dB low-pass
    double toleranceDb;
};

class FilterMode : public testing::TestWithParam<FilterModeCase>
{
};

TEST_P (FilterMode, AttenuatesAsItsSlopeSays)
{
    const auto& c = GetParam();
    // The reference processor plays the same quiet sine through a filter opened to 20 kHz.
    // Oscillator level and master gain then cancel in the ratio, leaving only the filter's effect.
    CaldrinAudioProcessor filtered, open;

    for (auto* processor : { &filtered, &open })
        applyPatchSettings (processor->parameters, quietSine);

    applyPatchSettings (filtered.parameters, { { "filter.type", (float) c.type }, { "filter.cutoff", c.cutoff },
                                               { "filter.resonance", 0.707f } });
    applyPatchSettings (open.parameters, { { "filter.type", 1.0f }, { "filter.cutoff", 20000.0f },
                                           { "filter.resonance", 0.707f } });

    ProcessorHarness filteredHarness (filtered), openHarness (open);

    for (auto* harness : { &filteredHarness, &openHarness })
        harness->render (22050, { noteOn (0, c.note) });

    // RMS over 0.1 s to 0.5 s, past the attack. A ratio of about 0.0038 gives the -48.4 dB of the
    // 24 dB case.
    const double db = 20.0 * std::log10 (rmsOf (filteredHarness.left, 4410, 22050) / rmsOf (openHarness.left, 4410, 22050));
    EXPECT_NEAR (db, c.expectedDb, c.toleranceDb);
}

// Resonance 0.707 makes each 12 dB stage a Butterworth section: two octaves past the cutoff one
// stage takes about 24 dB off, both about 48 dB.
INSTANTIATE_TEST_SUITE_P (
    Types, FilterMode,
    testing::Values (FilterModeCase { "lowpass24_two_octaves_above", 0, 440.0f, 93, -48.4, 0.5 },
                     FilterModeCase { "lowpass12_two_octaves_above", 1, 440.0f, 93, -24.2, 0.3 },
                     FilterModeCase { "lowpass12_passes_below", 1, 7040.0f, 69, 0.0, 0.1 },
                     FilterModeCase { "highpass_removes_two_octaves_below", 2, 1760.0f, 69, -24.2, 0.3 },
                     FilterModeCase { "highpass_removes_low_tone", 2, 2000.0f, 45, -50.5, 0.5 },
                     FilterModeCase { "highpass_passes_above", 2, 440.0f, 93, 0.0, 0.1 }),
    CaseName());

//==============================================================================
struct PressureCase
{
    const char* name;
    juce::MidiMessage message;
    float pressure;
    // The same sound must come from this cutoff with no pressure at all. Full pressure gives 440 +
    // 3500 = 3940 Hz.
    float equivalentCutoff; // pressure adds up to 3500 Hz to the 440 Hz cutoff
};

class Pressure : public testing::TestWithParam<PressureCase>
{
};

TEST_P (Pressure, MovesTheCutoff)
{
    const auto& c = GetParam();
    const PatchSettings patch { { "filter.type", 1.0f }, { "filter.resonance", 0.707f } };
    // pressed gets the pressure message at a 440 Hz cutoff. moved gets no message but the
    // equivalent cutoff. unpressed gets neither and serves as the level reference.
    CaldrinAudioProcessor pressed, moved, unpressed;

    for (auto* processor : { &pressed, &moved, &unpressed })
        applyPatchSettings (processor->parameters, quietSine);

    applyPatchSettings (pressed.parameters, patch);
    applyPatchSettings (pressed.parameters, { { "filter.cutoff", 440.0f } });
    applyPatchSettings (unpressed.parameters, patch);
    applyPatchSettings (unpressed.parameters, { { "filter.cutoff", 440.0f } });
    applyPatchSettings (moved.parameters, patch);
    applyPatchSettings (moved.parameters, { { "filter.cutoff", c.equivalentCutoff } });
    // The stored cutoff must equal the case value exactly, or the sample-for-sample comparison
    // below could not hold.
    ASSERT_EQ (moved.parameters.getRawParameterValue ("filter.cutoff")->load(), c.equivalentCutoff);

    ProcessorHarness pressedHarness (pressed), movedHarness (moved), unpressedHarness (unpressed);
    // The pressure message comes before the note-on at the same position, so the note starts with
    // the cutoff already moved.
    pressedHarness.render (8192, { { 0, c.message }, noteOn (0, 93) });
    movedHarness.render (8192, { noteOn (0, 93) });
    unpressedHarness.render (8192, { noteOn (0, 93) });

    EXPECT_EQ (pressed.getPerformanceState().pressure.load(), c.pressure);
    // Exact equality of every sample shows pressure acts only through the cutoff, with no other
    // change to the sound.
    EXPECT_EQ (pressedHarness.left, movedHarness.left);

    if (c.pressure == 1.0f) // the tone two octaves above 440 Hz comes through: about +24 dB
    {
        // A ratio above 12 (about +21.6 dB) is accepted where roughly +24 dB is expected.
        EXPECT_GT (rmsOf (pressedHarness.left, 2048, 8192) / rmsOf (unpressedHarness.left, 2048, 8192), 12.0);
    }
}

// In key_pressure_other_channel, key pressure on channel 9 for note 20 still sets full pressure
// for note 93 on channel 1. The shown pressure is not tied to the pressed note or its channel.
INSTANTIATE_TEST_SUITE_P (
    Messages, Pressure,
    testing::Values (PressureCase { "channel_pressure_127", juce::MidiMessage::channelPressureChange (1, 127), 1.0f, 3940.0f },
                     PressureCase { "key_pressure_127", juce::MidiMessage::aftertouchChange (1, 93, 127), 1.0f, 3940.0f },
                     PressureCase { "key_pressure_other_channel", juce::MidiMessage::aftertouchChange (9, 20, 127), 1.0f,
                                    3940.0f },
                     PressureCase { "channel_pressure_0", juce::MidiMessage::channelPressureChange (1, 0), 0.0f, 440.0f }),
    CaseName());

//==============================================================================
TEST (PerformanceControllers, LastEventOfABlockWinsAndPersists)
{
    CaldrinAudioProcessor processor;
    applyPatchSettings (processor.parameters, quietSine);
    ProcessorHarness harness (processor);
    const auto& state = processor.getPerformanceState();

    // Checks the processor's performance state and every voice's copy against the same values.
    // when labels the failure.
    auto expectEverywhere = [&] (float expression, float modWheel, const char* when)
    {
        EXPECT_EQ (state.expression.load(), expression) << when;
        EXPECT_EQ (state.modWheel.load(), modWheel) << when;

        for (auto* voice : synthVoices (processor))
        {
            EXPECT_EQ (voice->getPerformanceState().expression.load(), expression) << when;
            EXPECT_EQ (voice->getPerformanceState().modWheel.load(), modWheel) << when;
        }
    };

    // CC 11 and CC 7 both set expression. The later of the two in the block decides the result, so
    // 64/127 remains.
    harness.render (512, { controller (0, 11, 127), controller (0, 7, 64), noteOn (0, 69) });
    expectEverywhere (64.0f / 127.0f, 0.0f, "CC 11 127 then CC 7 64");
    harness.render (1536);
    // Blocks with no controller events keep the last values.
    expectEverywhere (64.0f / 127.0f, 0.0f, "blocks without controllers");
    // The second render covers samples 512 to 2048. Samples 1024 to 2048 are past the attack.
    const double halfLevel = rmsOf (harness.left, 1024, 2048);

    // CC 11 at position 100 follows CC 7 at position 0, so expression ends at 1 for the block.
    harness.render (512, { controller (0, 7, 64), controller (100, 11, 127) });
    expectEverywhere (1.0f, 0.0f, "CC 7 64 then CC 11 127");
    harness.render (1536);
    expectEverywhere (1.0f, 0.0f, "blocks without controllers");
    const double fullLevel = rmsOf (harness.left, 3072, 4096);
    // quietSine keeps the master stage linear, so the level ratio follows the expression ratio
    // 64/127 within 0.005.
    EXPECT_NEAR (halfLevel / fullLevel, 64.0 / 127.0, 0.005);

    // CC 10, 74, 64 and 2 leave both expression and mod wheel where they were.
    harness.render (512, { controller (0, 10, 0), controller (0, 74, 0), controller (0, 64, 0), controller (0, 2, 0) });
    expectEverywhere (1.0f, 0.0f, "other controllers");

    // The mod wheel is taken from any channel, here channel 5.
    harness.render (512, { controller (0, 1, 127, 5) });
    expectEverywhere (1.0f, 1.0f, "CC 1 127 on channel 5");
    harness.render (512, { controller (0, 1, 64), controller (10, 7, 0, 16) });
    // CC 7 with value 0 on channel 16 sets expression to 0 for every note.
    expectEverywhere (0.0f, 64.0f / 127.0f, "CC 1 64, CC 7 0");
    // The whole last block is exactly silent, even the samples before CC 7 0 at position 10. The
    // last value of a block therefore holds for the entire block.
    EXPECT_EQ (audio_analysis::peak (harness.left.data(), harness.left.size() - 512, harness.left.size()), 0.0);
}

//==============================================================================
struct HostTempoCase
{
    const char* name;
    bool hasPlayHead;
    bool reportsPosition;
    // Tempo the play head reports. Empty means a position without a tempo.
    std::optional<double> bpm;
    // Tempo expected in the processor and in every voice.
    double expected;
};

class HostTempo : public testing::TestWithParam<HostTempoCase>
{
};

TEST_P (HostTempo, IsReadAtEveryBlockAndClamped)
{
    const auto& c = GetParam();
    CaldrinAudioProcessor processor;
    TestPlayHead playHead;
    // Starting at 200 bpm gives a value that differs from the 120 bpm fallback. Cases expecting
    // 120 therefore show the fallback was taken again, not the old tempo kept.
    playHead.bpm = 200.0;
    processor.setPlayHead (&playHead);
    ProcessorHarness harness (processor);

    harness.render (512);
    ASSERT_EQ (processor.getHostBpm(), 200.0);

    playHead.reportsPosition = c.reportsPosition;
    playHead.bpm = c.bpm ? juce::Optional<double> (*c.bpm) : juce::Optional<double>();
    // With no play head the processor gets nullptr, which the no_play_head case covers.
    processor.setPlayHead (c.hasPlayHead ? &playHead : nullptr);
    harness.render (512);

    EXPECT_EQ (processor.getHostBpm(), c.expected);

    for (auto* voice : synthVoices (processor))
        EXPECT_EQ (voice->getHostBpm(), c.expected);
}

// Missing play head, position or tempo gives 120 bpm. A reported tempo is clamped to the range 30
// to 300, so 29.9 becomes 30 and 400 becomes 300.
INSTANTIATE_TEST_SUITE_P (
    PlayHeads, HostTempo,
    testing::Values (HostTempoCase { "no_play_head", false, true, 90.0, 120.0 },
                     HostTempoCase { "no_position", true, false, 90.0, 120.0 },
                     HostTempoCase { "no_tempo", true, true, std::nullopt, 120.0 },
                     HostTempoCase { "tempo_20", true, true, 20.0, 30.0 },
                     HostTempoCase { "tempo_29_9", true, true, 29.9, 30.0 },
                     HostTempoCase { "tempo_30", true, true, 30.0, 30.0 },
                     HostTempoCase { "tempo_142_5", true, true, 142.5, 142.5 },
                     HostTempoCase { "tempo_300", true, true, 300.0, 300.0 },
                     HostTempoCase { "tempo_400", true, true, 400.0, 300.0 }),
    CaseName());

//==============================================================================
struct SyncedLfoCase
{
    const char* name;
    std::optional<double> hostBpm; // none: no play head
    // Written straight to lfo.division. The cases show which index gives which note length.
    int division;
    // Expected LFO rate: beats per second times notes per beat. A sixteenth at 120 bpm is 2 * 4 =
    // 8 Hz.
    double expectedHz;
};

class SyncedLfo : public testing::TestWithParam<SyncedLfoCase>
{
};

// A square LFO on the amplitude at full amount: each cycle is heard as sound, then exact silence.
TEST_P (SyncedLfo, GatesTheNoteAtTheTempoRate)
{
    const auto& c = GetParam();
    CaldrinAudioProcessor processor;
    // The free rate of 13 Hz matches no expected value. A measured rate at the tempo shows the
    // free rate is ignored while synced.
    applyPatchSettings (processor.parameters, { { "osc1.wave", 0.0f }, { "amp.attack", 0.001f }, { "amp.sustain", 1.0f },
                                                { "lfo.sync", 1.0f }, { "lfo.division", (float) c.division },
                                                { "lfo.wave", 2.0f }, { "lfo.amount", 1.0f }, { "lfo.destination", 2.0f },
                                                { "lfo.rate", 13.0f } });
    TestPlayHead playHead;

    if (c.hostBpm)
    {
        playHead.bpm = *c.hostBpm;
        processor.setPlayHead (&playHead);
    }

    ProcessorHarness harness (processor);
    // Renders at least one second, or 1.6 LFO cycles when longer. At 0.5 Hz that is 3.2 s, which
    // contains silence starts at 1 s and 3 s.
    harness.render ((int) (44100.0 * std::max (1.0, 1.6 / c.expectedHz)), { noteOn (0, 69) });

    // Starts of the silent halves: 32 or more exact zeros in a row.
    std::vector<int> silenceStarts;
    int run = 0;

    for (int i = 0; i < (int) harness.left.size(); ++i)
    {
        // run counts consecutive exact zeros and resets on any other sample.
        run = harness.left[(size_t) i] == 0.0f ? run + 1 : 0;

        // run equals 32 only once per silent stretch, so each stretch is recorded once, at its
        // first zero.
        if (run == 32)
            silenceStarts.push_back (i - 31);
    }

    ASSERT_GE (silenceStarts.size(), 2u);
    // Mean spacing of the silence starts. At 8 Hz this is 44100 / 8 = 5512.5 samples.
    const double period = (double) (silenceStarts.back() - silenceStarts.front()) / (double) (silenceStarts.size() - 1);
    EXPECT_NEAR (44100.0 / period, c.expectedHz, c.expectedHz * 0.0025);
    const double halfCycle = 0.5 * 44100.0 / c.expectedHz;
    // The first silence begins half a cycle in, 2756.25 samples at 8 Hz. This shows the gate opens
    // at the note-on.
    EXPECT_NEAR (silenceStarts.front(), halfCycle, 2.0 + halfCycle * 0.001) << "the first half of a cycle sounds";
}

// 120 bpm is 2 beats per second, so a bar of 4 beats is 0.5 Hz and an eighth triplet (3 per beat)
// is 6 Hz. A half note at 90 bpm is 0.75 Hz. Without a play head the fallback of 120 bpm gives
// eighths at 4 Hz. 20 bpm plays at 30, so quarters run at 0.5 Hz, and 400 bpm plays at 300, so
// sixteenths run at 20 Hz.
INSTANTIATE_TEST_SUITE_P (
    Divisions, SyncedLfo,
    testing::Values (SyncedLfoCase { "sixteenth_at_120", 120.0, 4, 8.0 },
                     SyncedLfoCase { "bar_at_120", 120.0, 0, 0.5 },
                     SyncedLfoCase { "eighth_triplet_at_120", 120.0, 5, 6.0 },
                     SyncedLfoCase { "half_at_90", 90.0, 1, 0.75 },
                     SyncedLfoCase { "eighth_without_play_head", std::nullopt, 3, 4.0 },
                     SyncedLfoCase { "quarter_at_20_plays_at_30", 20.0, 2, 0.5 },
                     SyncedLfoCase { "sixteenth_at_400_plays_at_300", 400.0, 4, 20.0 }),
    CaseName());

//==============================================================================
struct MonoCase
{
    const char* name;
    bool mono;
    // Rendered in the first 512-sample call.
    std::vector<Event> firstBlock;
    // Rendered in the second 512-sample call. The cases put its first note-on at position 256.
    std::vector<Event> secondBlock;
    // Expected (channel, note) pairs of busy voices after the second call.
    std::multiset<std::pair<int, int>> soundingAfterSecond;
    bool silentUntilTheNewNote; // the old notes stop before the second block is rendered
};

class MonoRule : public testing::TestWithParam<MonoCase>
{
};

TEST_P (MonoRule, StopsTheChannelAtTheNextNoteOnOnly)
{
    const auto& c = GetParam();
    CaldrinAudioProcessor processor;
    // 1 selects mono and 0 poly.
    setPlainParameterValue (processor.parameters, "voice.mode", c.mono ? 1.0f : 0.0f);
    ProcessorHarness harness (processor);

    harness.render (512, c.firstBlock);
    std::multiset<std::pair<int, int>> firstNotes;

    for (const auto& event : c.firstBlock)
        if (event.message.isNoteOn())
            firstNotes.insert ({ event.message.getChannel(), event.message.getNoteNumber() });

    // Even in mono, every note-on of one block sounds after it. The stop happens only at a later
    // note-on.
    EXPECT_EQ (soundingNotes (processor), firstNotes) << "every note-on of a block sounds";

    harness.render (512, c.secondBlock);
    EXPECT_EQ (soundingNotes (processor), c.soundingAfterSecond);

    // Only the second call's 512 samples.
    const std::vector<float> second (harness.left.begin() + 512, harness.left.end());
    // Samples 0 to 255 lie before the new note-on at 256.
    const double beforeNewNote = audio_analysis::peak (second.data(), 0, 256);

    if (! c.silentUntilTheNewNote)
    {
        EXPECT_GT (beforeNewNote, 0.01);
        return;
    }

    // Exact silence before position 256 means the stopped notes were cut at the start of the
    // block, with no release tail.
    EXPECT_EQ (beforeNewNote, 0.0);

    // What is left is exactly the new note on its own.
    CaldrinAudioProcessor alone;
    setPlainParameterValue (alone.parameters, "voice.mode", 1.0f);
    ProcessorHarness aloneHarness (alone);
    aloneHarness.render (512, c.secondBlock);
    // The remainder must match a fresh processor playing the same block bit for bit, so nothing of
    // the old notes leaks in.
    EXPECT_EQ (second, aloneHarness.left);
}

// In only_the_first_note_on_counts, 67 on channel 2 stops 64 there. The later 69 on channel 1
// stops nothing, so 60 plays on beside it. In other_channels_keep_sounding, 67 stops only channel
// 1's 64.
INSTANTIATE_TEST_SUITE_P (
    Blocks, MonoRule,
    testing::Values (
        MonoCase { "mono_stops_the_channel", true, { noteOn (0, 60), noteOn (100, 64) }, { noteOn (256, 67) },
                   { { 1, 67 } }, true },
        MonoCase { "poly_stops_nothing", false, { noteOn (0, 60), noteOn (100, 64) }, { noteOn (256, 67) },
                   { { 1, 60 }, { 1, 64 }, { 1, 67 } }, false },
        // A note-on with velocity 0 is a note-off: 60 releases, 64 plays on.
        MonoCase { "velocity_0_is_no_trigger", true, { noteOn (0, 60), noteOn (100, 64) }, { noteOn (256, 60, 1, 0) },
                   { { 1, 60 }, { 1, 64 } }, false },
        MonoCase { "other_channels_keep_sounding", true, { noteOn (0, 60, 2), noteOn (100, 64) }, { noteOn (256, 67) },
                   { { 2, 60 }, { 1, 67 } }, false },
        MonoCase { "only_the_first_note_on_counts", true, { noteOn (0, 60), noteOn (0, 64, 2) },
                   { noteOn (256, 67, 2), noteOn (300, 69) }, { { 1, 60 }, { 2, 67 }, { 1, 69 } }, false }),
    CaseName());

//==============================================================================
struct MasterCase
{
    const char* name;
    float volume;
    PatchSettings settings;
    // Checked against the rig's peak, so each case really drives the sum past 1, or stays below it
    // as claimed.
    bool overdriven; // the voices' sum goes beyond 1
};

class MasterStage : public testing::TestWithParam<MasterCase>
{
};

// The processor's output against the voices' own sum, rendered on the same patch in the same
// rendering calls.
TEST_P (MasterStage, IsTheSaturatedVolumeInSinglePrecision)
{
    // The anchor of the formula itself: 1.0 at full volume.
    EXPECT_NEAR (masterStage (1.0f, 1.0f), 0.75255f, 1.0e-5f);

    const auto& c = GetParam();
    CaldrinAudioProcessor processor;
    applyPatchSettings (processor.parameters, c.settings);
    setPlainParameterValue (processor.parameters, "master.volume", c.volume);
    // Read as the float the processor itself reads, so masterStage reproduces its arithmetic
    // exactly.
    const float gain = processor.parameters.getRawParameterValue ("master.volume")->load();
    ASSERT_FLOAT_EQ (gain, c.volume);

    const std::vector<Event> events { noteOn (0, 57), noteOn (700, 64), noteOff (3000, 57) };
    ProcessorHarness harness (processor);
    // Renders the voices' sum for the same events with the processor's voice count, without the
    // master stage.
    VoiceRig rig (processor.parameters, 44100.0, true, 512, CaldrinAudioProcessor::numVoices);
    harness.render (8192, events);
    rig.render (8192, events);

    int mismatches = 0, firstMismatch = -1;

    for (size_t i = 0; i < rig.output.size(); ++i)
    {
        // Bit-exact in single precision, and the right channel must be an exact copy of the left.
        if (harness.left[i] != masterStage (gain, rig.output[i]) || harness.right[i] != harness.left[i])
        {
            if (mismatches++ == 0)
                firstMismatch = (int) i;
        }
    }

    EXPECT_EQ (mismatches, 0) << "first at " << firstMismatch << ": "
                              << (firstMismatch < 0 ? 0.0f : harness.left[(size_t) firstMismatch]) << " for "
                              << (firstMismatch < 0 ? 0.0f : rig.output[(size_t) firstMismatch]);
    // tanh stays below 1, so the output stays under 0.85 whatever the voices sum to.
    EXPECT_LT (audio_analysis::peak (harness.left.data(), 0, harness.left.size()), 0.85);
    EXPECT_EQ (audio_analysis::peak (rig.output.data(), 0, rig.output.size()) > 1.0, c.overdriven);
}

INSTANTIATE_TEST_SUITE_P (
    Volumes, MasterStage,
    testing::Values (MasterCase { "init_patch", 0.75f, {}, false },
                     MasterCase { "quiet", 0.3f, {}, false },
                     MasterCase { "overdriven_full_volume", 1.0f,
                                  { { "osc1.level", 1.0f }, { "osc2.on", 1.0f }, { "osc2.level", 1.0f },
                                    { "osc2.fine", 7.0f } },
                                  true }),
    CaseName());

// tanh(0 * x) is exactly 0, so zero volume gives exact silence and not merely quiet output.
TEST (MasterVolume, ZeroIsExactSilence)
{
    CaldrinAudioProcessor processor;
    setPlainParameterValue (processor.parameters, "master.volume", 0.0f);
    ProcessorHarness harness (processor);
    harness.render (4096, { noteOn (0, 60), noteOn (0, 64), noteOn (0, 67) });

    EXPECT_EQ (audio_analysis::peak (harness.left.data(), 0, harness.left.size()), 0.0);
    EXPECT_EQ (audio_analysis::peak (harness.right.data(), 0, harness.right.size()), 0.0);
}

struct VolumeRampCase
{
    double sampleRate;
    // Ramp length in samples: 20 ms, so 882 at 44.1 kHz and 960 at 48 kHz.
    int steps;
    float from, to;
};

class VolumeRamp : public testing::TestWithParam<VolumeRampCase>
{
};

TEST_P (VolumeRamp, IsLinearOverTwentyMilliseconds)
{
    const auto c = GetParam();
    CaldrinAudioProcessor processor;
    setPlainParameterValue (processor.parameters, "master.volume", c.from);
    ProcessorHarness harness (processor, c.sampleRate);
    VoiceRig rig (processor.parameters, c.sampleRate);

    // The volume changes between the render call ending here and the next one.
    constexpr int changeAt = 512;
    harness.render (changeAt, { noteOn (0, 57) });
    rig.render (changeAt, { noteOn (0, 57) });
    setPlainParameterValue (processor.parameters, "master.volume", c.to);
    harness.render (2048);
    rig.render (2048);

    int checked = 0;

    // Starts at sample 100 so the first samples of the note do not count.
    for (int i = 100; i < (int) rig.output.size(); ++i)
    {
        // The first sample after the change, i = 512, has step 1. For example, i = 953 in the 0.25
        // to 1 case gives step 442 and an expected gain of 0.25 + 0.75 * 442 / 882 ≈ 0.626.
        const int step = i - changeAt + 1; // steps the ramp has taken at this sample
        const double expected = step <= 0 ? c.from
                                : step >= c.steps ? c.to
                                                  : c.from + (c.to - c.from) * step / (double) c.steps;
        const float x = rig.output[(size_t) i], y = harness.left[(size_t) i];

        // Once a ramp to 0 ends, the output must be exactly zero, whatever the voices play.
        if (step >= c.steps && c.to == 0.0f)
        {
            ASSERT_EQ (y, 0.0f) << "sample " << i;
        }
        else if (std::abs (x) > 0.05f)
        {
            ASSERT_NEAR (recoveredGain (x, y), expected, 1.0e-4) << "sample " << i;
            ++checked;
        }
    }

    // Makes sure the skipping above still leaves a real number of samples checked.
    EXPECT_GT (checked, 1000);
}

INSTANTIATE_TEST_SUITE_P (Rates, VolumeRamp,
                          testing::Values (VolumeRampCase { 44100.0, 882, 0.25f, 1.0f },
                                           VolumeRampCase { 48000.0, 960, 0.8f, 0.0f },
                                           VolumeRampCase { 44100.0, 882, 0.9f, 0.1f }));

TEST (MasterVolume, BeforePrepareToPlayIsTakenAtOnce)
{
    CaldrinAudioProcessor processor;
    const float gain = processor.parameters.getRawParameterValue ("master.volume")->load();
    // Its output is compared with a processor that never had prepareToPlay called.
    VoiceRig rig (processor.parameters, 44100.0, false);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 127), 0);
    // Called without prepareToPlay. Every sample must carry the parameter's gain straight away,
    // with no ramp from any earlier value.
    processor.processBlock (buffer, midi);
    rig.render (512, { noteOn (0, 57) });

    ASSERT_GT (audio_analysis::peak (rig.output.data(), 0, 512), 0.01);

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (buffer.getSample (0, i), masterStage (gain, rig.output[(size_t) i])) << "sample " << i;
}

//==============================================================================
TEST (Scope, StoresEveryFourthSamplePositionAcrossBlockBorders)
{
    CaldrinAudioProcessor processor;
    // Blocks of 3 samples, the size prepareToPlay uses again below, so every fourth position lands
    // at a different place within a block.
    ProcessorHarness harness (processor, 44100.0, 3);
    harness.render (60, { noteOn (0, 69) });

    // Slot k holds sample 4k + 3, the last of each group of four. 60 samples fill slots 0 to 14
    // and leave the write index at 15.
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ (processor.scope.getSample (k), harness.left[(size_t) (4 * k + 3)]) << "slot " << k;

    EXPECT_NE (processor.scope.getSample (14), 0.0f);
    EXPECT_EQ (processor.scope.getSample (15), 0.0f);
    EXPECT_EQ (processor.scope.getWriteIndex(), 15);

    // Positions 60 and 61 bring the decimation count to 2 without storing a sample.
    harness.render (2);
    EXPECT_EQ (processor.scope.getDecimationCounter(), 2);

    // Preparing again keeps the ring and the count.
    processor.prepareToPlay (44100.0, 3);
    EXPECT_EQ (processor.scope.getDecimationCounter(), 2);
    EXPECT_EQ (processor.scope.getWriteIndex(), 15);
    // Positions 62 to 64 include position 63 = 4 * 15 + 3, which fills slot 15 and moves the index
    // to 16.
    harness.render (3);
    EXPECT_EQ (processor.scope.getWriteIndex(), 16);
    EXPECT_EQ (processor.scope.getSample (15), harness.left[63]);
}

TEST (Scope, MonoOutputStoresThatChannel)
{
    CaldrinAudioProcessor processor;
    // One output channel at 64 samples per block, so the scope reads that single channel.
    processor.setPlayConfigDetails (0, 1, 44100.0, 64);
    processor.prepareToPlay (44100.0, 64);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (1, 64);

    for (int block = 0; block < 8; ++block)
    {
        juce::MidiBuffer midi;

        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);

        processor.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 64);
    }

    ASSERT_GT (audio_analysis::peak (out.data(), 0, out.size()), 0.05);

    // Eight blocks of 64 samples give 512 positions and 128 stored slots.
    for (int k = 0; k < 128; ++k)
        ASSERT_EQ (processor.scope.getSample (k), out[(size_t) (4 * k + 3)]) << "slot " << k;
}

// A buffer without channels: the scope still counts its positions and stores 0, and the volume
// ramp still moves on, one step per position.
TEST (Scope, BufferWithoutChannelsStoresZeroAndAdvancesTheVolumeRamp)
{
    CaldrinAudioProcessor processor;
    setPlainParameterValue (processor.parameters, "master.volume", 0.25f);
    ProcessorHarness harness (processor);
    VoiceRig rig (processor.parameters);

    // One full ring: after it, every slot holds a sample of the sounding note.
    constexpr int fill = ScopeBuffer::size * ScopeBuffer::decimation, silentLength = 300;
    harness.render (fill, { noteOn (0, 57) });
    rig.render (fill, { noteOn (0, 57) });

    const int firstSlot = processor.scope.getWriteIndex();
    // With the decimation of 4 the first scope test shows, 300 positions give 75 slots.
    constexpr int silentSlots = silentLength / ScopeBuffer::decimation;

    // These slots are nonzero beforehand, so the zeros found afterwards come from the empty block.
    for (int k = 0; k < silentSlots; ++k)
        ASSERT_NE (processor.scope.getSample ((firstSlot + k) % ScopeBuffer::size), 0.0f);

    // The change comes before the empty block, so the ramp starts inside it.
    setPlainParameterValue (processor.parameters, "master.volume", 1.0f);
    juce::AudioBuffer<float> noChannels (0, silentLength);
    juce::MidiBuffer noMidi;
    processor.processBlock (noChannels, noMidi); // the voices pause: JUCE renders none into no channels

    // The empty block still advances the write index by its positions.
    EXPECT_EQ (processor.scope.getWriteIndex(), (firstSlot + silentSlots) % ScopeBuffer::size);

    for (int k = 0; k < silentSlots; ++k)
        EXPECT_EQ (processor.scope.getSample ((firstSlot + k) % ScopeBuffer::size), 0.0f) << "slot " << k;

    harness.render (1024);
    rig.render (1024);
    const auto& x = rig.output;
    int checked = 0;

    for (size_t i = (size_t) fill; i < harness.left.size(); ++i)
    {
        // The empty block's 300 positions are already ramp steps, so the first sample after them
        // has step 301 and gain 0.25 + 0.75 * 301 / 882 ≈ 0.506. The rig did not render those
        // positions either, since the voices paused too, so rig and harness stay aligned.
        const int step = silentLength + (int) (i - (size_t) fill) + 1;
        const double expected = step >= 882 ? 1.0 : 0.25 + 0.75 * step / 882.0;

        if (std::abs (x[i]) > 0.05f)
        {
            ASSERT_NEAR (recoveredGain (x[i], harness.left[i]), expected, 1.0e-4) << "sample " << i;
            ++checked;
        }
    }

    // Makes sure the skipping above still leaves a real number of samples checked.
    EXPECT_GT (checked, 300);
}

TEST (Scope, ClampsWhatItStores)
{
    // Used on its own, without a processor. Each pushSample fills one slot.
    ScopeBuffer scope;
    scope.pushSample (1.5f);
    scope.pushSample (-3.0f);
    scope.pushSample (0.25f);
    scope.pushSample (-1.0f);

    // Values outside -1 to 1 are stored at the nearer bound.
    EXPECT_EQ (scope.getSample (0), 1.0f);
    EXPECT_EQ (scope.getSample (1), -1.0f);
    EXPECT_EQ (scope.getSample (2), 0.25f);
    EXPECT_EQ (scope.getSample (3), -1.0f);

    juce::AudioBuffer<float> buffer (2, 8);
    buffer.clear();
    buffer.setSample (0, 3, 3.0f);
    buffer.setSample (1, 3, 2.0f);
    buffer.setSample (0, 7, -0.5f);
    buffer.setSample (1, 7, 0.1f);
    // Eight positions store two slots, from positions 3 and 7. Position 3 holds 3 and 2, so its
    // slot ends at the bound 1.0.
    scope.pushBlock (buffer);

    EXPECT_EQ (scope.getSample (4), 1.0f);
    // The stored value is the mean of the two channels: -0.2.
    EXPECT_EQ (scope.getSample (5), (-0.5f + 0.1f) / 2.0f);
    EXPECT_EQ (scope.getWriteIndex(), 6);
}

//==============================================================================
TEST (Panic, SilencesReleasesPedalsAndResetsTheControllers)
{
    CaldrinAudioProcessor processor;
    ProcessorHarness harness (processor);

    // Channel 1's note 60 is held by the sustain pedal (CC 64) and channel 2's note 64 by the
    // sostenuto pedal (CC 66) after their note-offs. Notes 67 and 72 are still held by their keys.
    // CC 7 0 sets expression to 0, and the mod wheel and pressure are set to full.
    std::vector<Event> events { noteOn (0, 60), noteOn (0, 64, 2), noteOn (0, 67, 3), noteOn (0, 72, 16),
                                controller (100, 64, 127), controller (100, 66, 127, 2),
                                noteOff (150, 60), noteOff (150, 64, 2),
                                controller (300, 7, 0), controller (300, 1, 127),
                                { 300, juce::MidiMessage::channelPressureChange (1, 127) } };

    // Every channel's wheel goes to the bottom, so the bend is -2 semitones before the panic.
    for (int channel = 1; channel <= 16; ++channel)
        events.push_back (pitchWheel (200, 0, channel));

    harness.render (4410, events);
    ASSERT_EQ (soundingNotes (processor).size(), 4u) << "held by the pedals or the keys";
    ASSERT_EQ (processor.getPerformanceState().pitchBendSemitones.load(), -2.0f);

    // The panic is called directly, outside any render call.
    processor.panic();

    EXPECT_TRUE (soundingNotes (processor).empty());
    const auto& state = processor.getPerformanceState();
    EXPECT_EQ (state.pitchBendSemitones.load(), 0.0f);
    EXPECT_EQ (state.modWheel.load(), 0.0f);
    // Expression returns to 1 (full level), not to 0.
    EXPECT_EQ (state.expression.load(), 1.0f);
    EXPECT_EQ (state.pressure.load(), 0.0f);

    for (auto* voice : synthVoices (processor))
    {
        EXPECT_EQ (voice->getPerformanceState().pitchBendSemitones.load(), 0.0f);
        EXPECT_EQ (voice->getPerformanceState().modWheel.load(), 0.0f);
        EXPECT_EQ (voice->getPerformanceState().expression.load(), 1.0f);
        EXPECT_EQ (voice->getPerformanceState().pressure.load(), 0.0f);
    }

    // New notes play unbent and at full level, and a released key is no longer held.
    for (const int channel : { 1, 16 })
    {
        const auto start = (int) harness.left.size();
        // 0.2 s of note, then the note-off and 0.3 s more for the release.
        harness.render (8820 + 13230, { noteOn (0, 69, channel), noteOff (8820, 69, channel) });

        // 440 Hz shows the bend of -2 semitones was cleared.
        EXPECT_NEAR (audio_analysis::estimateFrequency (harness.left.data(), (size_t) start + 441,
                                                        (size_t) start + 8820, 44100.0),
                     440.0, 0.05)
            << "channel " << channel;
        // Expression had been 0, so a clearly audible level shows it was reset to 1.
        EXPECT_GT (rmsOf (harness.left, start + 441, start + 8820), 0.1) << "channel " << channel;
        // After the note-off and release no voice stays busy, so the pedal that held channel 1 no
        // longer holds notes.
        EXPECT_TRUE (soundingNotes (processor).empty()) << "channel " << channel;
    }
}
} // namespace
