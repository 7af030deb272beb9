// The engine's render is tuned for speed (cached parameter pointers, filter coefficients and
// frequencies recomputed only when they move, shared work across channels), but every output
// sample must stay exactly what the plain per-sample computation gives. Each case plays the same
// script through the real engine and through the reference of support/ReferenceEngine.h, at two
// levels, and demands bit-identical floats:
//  - the voices alone: eight SynthVoices against eight reference voices, each set in its own
//    juce::Synthesiser, with the same performance values and tempo pushed at every block;
//  - the whole processor: CaldrinAudioProcessor::processBlock against the reference block
//    (controller scan, mono rule, voices, master ramp and saturation).

#include "engine/CaldrinAudioProcessor.h"
#include "engine/ParameterLayout.h"
#include "engine/SynthVoice.h"
#include "support/ReferenceEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Base seed for noise: each of the engine's voices gets noiseSeed + i below, and the same base
// goes to the reference processor and to both voice sets, so every noise source in both renders
// can draw the same sequence.
constexpr juce::int64 noiseSeed = 0x5eed;

// What a case plays: MIDI and parameter changes at sample positions, rendered in blocks that end
// early at every change.
struct Script
{
    struct Event
    {
        // Sample position from the start of the script; the message lands in the block containing
        // it, at offset position minus the block's start.
        int position;
        juce::MidiMessage message;
    };

    struct Change
    {
        // Sample at which the change takes effect: blocks end just before it and the change is
        // applied before the next block renders, so it holds from exactly this sample.
        int position;
        juce::String id; // a parameter, or "host.tempo" for the play head's tempo (0: none reported)
        float value;
    };

    // Factory preset index loaded before any change at position 0, so those changes override the
    // preset's values.
    int preset = 0;
    double sampleRate = 48000.0;
    int blockSize = 512;
    int channels = 2;
    // One past the last sample any event, change or until() mentions; the render covers samples 0
    // to length minus 1.
    int length = 0;
    std::vector<Event> events;
    std::vector<Change> changes;

    // Seconds to the nearest sample at the script's rate, e.g. 0.05 s is 2400 at 48000 and 2205 at
    // 44100.
    int at (double seconds) const { return juce::roundToInt (seconds * sampleRate); }

    // Keeps the mentioned position itself inside the render: until (0.6) at 48000 gives length
    // 28801, so sample 28800 is played.
    void extendTo (int position) { length = juce::jmax (length, position + 1); }

    Script& midi (double seconds, const juce::MidiMessage& message)
    {
        events.push_back ({ at (seconds), message });
        extendTo (at (seconds));
        return *this;
    }

    // Adds the note-on and the note-off as two events, so a note's length also stretches the
    // script to its release.
    Script& note (double on, double off, int number, int velocity = 100, int channel = 1)
    {
        midi (on, juce::MidiMessage::noteOn (channel, number, (juce::uint8) velocity));
        return midi (off, juce::MidiMessage::noteOff (channel, number));
    }

    Script& set (double seconds, const char* id, float value)
    {
        // Changes are kept in call order here; playAndCompare sorts them stably, so of two changes
        // to one id at the same sample the later call wins.
        changes.push_back ({ at (seconds), id, value });
        extendTo (at (seconds));
        return *this;
    }

    // All values in the list share one position and are applied in list order.
    Script& set (double seconds, std::initializer_list<std::pair<const char*, float>> values)
    {
        for (const auto& [id, value] : values)
            set (seconds, id, value);

        return *this;
    }

    // A tempo is scripted as a change with the reserved id, so it splits blocks like a parameter;
    // 0 makes the play head report no tempo.
    Script& tempo (double seconds, float bpm) { return set (seconds, "host.tempo", bpm); }

    // Only lengthens the render, leaving time for releases to play out.
    Script& until (double seconds)
    {
        extendTo (at (seconds));
        return *this;
    }
};

// Play head whose position carries a tempo only while bpm is positive; otherwise the PositionInfo
// has no bpm set.
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;

        if (bpm > 0.0)
            info.setBpm (bpm);

        return info;
    }

    double bpm = 0.0;
};

// First difference between two renders of the same block, as bits.
struct Comparison
{
    explicit Comparison (const char* levelName) : level (levelName) {}

    const char* level;
    int mismatches = 0;
    juce::String first;
    double peak = 0.0;

    // Walks the expected buffer's channels and samples, so real must have at least as many. memcmp
    // compares the bit patterns: 0.0 against -0.0 counts as a mismatch, and identical NaN bits
    // count as equal, where == would judge both the other way. Only the first mismatch is
    // described, with %a printing both values in hexadecimal so the exact bits show; blockStart
    // turns the in-block index into the script's sample number.
    void compare (const juce::AudioBuffer<float>& real, const juce::AudioBuffer<float>& expected, int blockStart)
    {
        for (int channel = 0; channel < expected.getNumChannels(); ++channel)
        {
            for (int i = 0; i < expected.getNumSamples(); ++i)
            {
                const float a = real.getSample (channel, i), b = expected.getSample (channel, i);
                // The peak is taken from the expected render, so it measures how loud the
                // reference is, not the engine.
                peak = juce::jmax (peak, (double) std::abs (b));

                if (std::memcmp (&a, &b, sizeof (float)) == 0)
                    continue;

                if (mismatches++ == 0)
                    first = juce::String::formatted ("sample %d channel %d: engine %a, reference %a",
                                                     blockStart + i, channel, (double) a, (double) b);
            }
        }
    }

    testing::AssertionResult result() const
    {
        if (mismatches == 0)
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << level << ": " << mismatches << " samples differ, first at "
                                           << first;
    }
};

void applyChange (const Script::Change& change, CaldrinAudioProcessor& processor, TestPlayHead& playHead)
{
    // The tempo never touches the parameter tree: it goes to the play head, which the engine
    // queries and whose bpm is passed on to the reference and the voice sets.
    if (change.id == "host.tempo")
        playHead.bpm = change.value;
    else
        setPlainParameterValue (processor.parameters, change.id, change.value);
}

// Sets up both renders from the same parameter tree, then walks the script block by block: apply
// due changes, cut the block at the next change, render the processor and its reference, compare,
// then render both voice sets under the same performance values and compare. Mismatches accumulate
// over all blocks and are reported at the end.
void playAndCompare (const Script& script)
{
    CaldrinAudioProcessor processor;
    processor.presetManager.applyFactoryPreset (script.preset);

    TestPlayHead playHead;
    processor.setPlayHead (&playHead);

    size_t nextChange = 0;
    // Copied so the script stays const; stable_sort keeps the scripted order among changes at one
    // sample.
    auto changes = script.changes;
    std::stable_sort (changes.begin(), changes.end(), [] (auto& a, auto& b) { return a.position < b.position; });

    // Changes at the very start are part of the patch the host prepares with.
    for (; nextChange < changes.size() && changes[nextChange].position == 0; ++nextChange)
        applyChange (changes[nextChange], processor, playHead);

    const double sampleRate = script.sampleRate;
    const int blockSize = script.blockSize;
    // No inputs and the script's number of outputs, set before prepareToPlay so the processor
    // prepares for that layout.
    processor.setPlayConfigDetails (0, script.channels, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    auto& synth = processor.getSynthesiser();

    // dynamic_cast to a reference throws std::bad_cast if a voice is of another type, which stops
    // the case rather than rendering with an unseeded voice.
    for (int i = 0; i < synth.getNumVoices(); ++i)
        dynamic_cast<SynthVoice&> (*synth.getVoice (i)).setNoiseSeed (noiseSeed + i);

    // The reference reads the processor's own parameter tree, so each change applied through
    // applyChange reaches both renders at once.
    reference::Processor referenceProcessor (processor.parameters, noiseSeed);
    referenceProcessor.prepare (sampleRate, blockSize);

    // A second set of engine voices in its own Synthesiser, apart from the processor's, so the
    // voices can be compared without the controller scan, mono rule, master ramp and saturation
    // around them.
    reference::Voices<SynthVoice> voices (processor.parameters, noiseSeed);
    reference::Voices<reference::Voice> referenceVoices (processor.parameters, noiseSeed);
    voices.prepare (sampleRate, blockSize);
    referenceVoices.prepare (sampleRate, blockSize);
    reference::Performance performance;

    const int channels = script.channels;
    // Allocated at the full block size once; each block only shrinks them with avoidReallocating
    // set, so no block reallocates.
    juce::AudioBuffer<float> processed (channels, blockSize), referenceProcessed (channels, blockSize),
        voiced (channels, blockSize), referenceVoiced (channels, blockSize);
    juce::MidiBuffer midi;
    Comparison voiceLevel { "voices" }, processorLevel { "processBlock" };

    for (int start = 0; start < script.length;)
    {
        // Changes at or before the block's start are applied now; since all of them are consumed,
        // the next change lies after start and every block has at least one sample.
        for (; nextChange < changes.size() && changes[nextChange].position <= start; ++nextChange)
            applyChange (changes[nextChange], processor, playHead);

        // Example at 48000 with 512-sample blocks and a change at 0.05 s (2400): blocks run 0 to
        // 512, …, 1536 to 2048, then 2048 to 2400 (352 samples), and the change is applied before
        // the block from 2400.
        int end = juce::jmin (start + blockSize, script.length);

        if (nextChange < changes.size())
            end = juce::jmin (end, changes[nextChange].position);

        const int count = end - start;
        midi.clear();

        // Every event is checked against every block; the half-open range [start, end) puts an
        // event at a block boundary into the later block only.
        for (const auto& event : script.events)
            if (event.position >= start && event.position < end)
                midi.addEvent (event.message, event.position - start);

        for (auto* buffer : { &processed, &referenceProcessed, &voiced, &referenceVoiced })
            buffer->setSize (channels, count, false, false, true);

        processor.processBlock (processed, midi);
        // The reference gets the tempo as the play head reports it: nullopt when no tempo is set.
        referenceProcessor.process (referenceProcessed, midi,
                                    playHead.bpm > 0.0 ? std::optional<double> (playHead.bpm) : std::nullopt);
        processorLevel.compare (processed, referenceProcessed, start);

        {
            // Flushing denormals changes float results near zero, so the voice-level renders must
            // run in the same floating-point mode the engine's own render uses, or bits would
            // differ for reasons outside the voices.
            juce::ScopedNoDenormals noDenormals; // as inside processBlock
            performance.scan (midi);
            // With no reported tempo the voice sets are given 120 bpm.
            const double bpm = playHead.bpm > 0.0 ? playHead.bpm : 120.0;
            voices.push (performance, bpm);
            referenceVoices.push (performance, bpm);

            // Both cleared because renderNextBlock adds the voices into the buffer rather than
            // overwriting it.
            voiced.clear();
            referenceVoiced.clear();
            voices.synth.renderNextBlock (voiced, midi, 0, count);
            referenceVoices.synth.renderNextBlock (referenceVoiced, midi, 0, count);
            voiceLevel.compare (voiced, referenceVoiced, start);
        }

        start = end;
    }

    EXPECT_TRUE (voiceLevel.result());
    EXPECT_TRUE (processorLevel.result());

    // A silent case would compare nothing worth comparing.
    EXPECT_GT (voiceLevel.peak, 1.0e-3);
    EXPECT_GT (processorLevel.peak, 1.0e-3);
}

struct Case
{
    // Used as the test's name suffix, so it may hold only letters, digits and underscores, as
    // gtest requires.
    std::string name;
    std::function<Script()> make;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

// Attack, decay, sustain and release of both envelopes, with the filter envelope well into the cutoff.
Script envelopeStages (int filterType)
{
    Script s;
    // filterType 0, 1 and 2 are the cases named LowPass24, LowPass12 and HighPass12 below; a
    // second oscillator is on so the filter has harmonics to shape.
    s.set (0, { { "filter.type", (float) filterType }, { "filter.cutoff", 700 }, { "filter.resonance", 0.8f },
                { "filter.envAmount", 0.6f }, { "amp.attack", 0.05f }, { "amp.decay", 0.1f },
                { "amp.sustain", 0.5f }, { "amp.release", 0.15f }, { "fenv.attack", 0.03f },
                { "fenv.decay", 0.12f }, { "fenv.sustain", 0.3f }, { "fenv.release", 0.1f },
                { "osc2.on", 1 }, { "osc2.wave", 3 }, { "osc2.level", 0.5f } });
    // A second note at velocity 70 overlaps the first from 0.1 to 0.3 s; the render runs 0.25 s
    // past the last note-off so both releases are heard.
    return s.note (0.0, 0.35, 45).note (0.1, 0.3, 57, 70).until (0.6);
}

Script lfoCase (int destination, int wave)
{
    Script s;
    s.set (0, { { "lfo.destination", (float) destination }, { "lfo.wave", (float) wave }, { "lfo.rate", 6.5f },
                { "lfo.amount", 0.45f }, { "filter.cutoff", 1500 }, { "filter.resonance", 0.6f } });
    // The mod wheel adds to the amount, up to the limit of 1.
    s.midi (0.12, juce::MidiMessage::controllerEvent (1, 1, 40));
    // The second message sets the mod wheel to its maximum, 127.
    s.midi (0.22, juce::MidiMessage::controllerEvent (1, 1, 127));
    return s.note (0.0, 0.3, 52).note (0.05, 0.28, 64, 90).until (0.45);
}

std::vector<Case> makeCases()
{
    std::vector<Case> cases {
        { "LowPass24EnvelopeStages", [] { return envelopeStages (0); } },
        { "LowPass12EnvelopeStages", [] { return envelopeStages (1); } },
        { "HighPass12EnvelopeStages", [] { return envelopeStages (2); } },
        { "FilterModeSwitchedMidNote",
          []
          {
              Script s;
              s.set (0, { { "filter.envAmount", 0.4f }, { "fenv.decay", 0.5f }, { "filter.cutoff", 900 },
                          { "filter.resonance", 0.9f }, { "osc1.wave", 3 } });
              // The filter type changes four times while one note sounds, each change starting a
              // new block at its sample.
              s.set (0.1, "filter.type", 2).set (0.2, "filter.type", 1).set (0.3, "filter.type", 0);
              s.set (0.4, "filter.type", 2).set (0.45, "filter.resonance", 0.3f);
              return s.note (0.0, 0.5, 48).until (0.7);
          } },
        { "NoteOffDuringAttack",
          []
          {
              Script s;
              s.set (0, { { "amp.attack", 0.3f }, { "amp.release", 0.2f }, { "fenv.attack", 0.4f },
                          { "filter.envAmount", 0.7f }, { "filter.cutoff", 400 } });
              // The first note ends at 0.08 s, well inside a 0.3 s amp attack and 0.4 s filter
              // attack, so release starts from a partly risen level.
              return s.note (0.0, 0.08, 60).note (0.1, 0.35, 67).until (0.6);
          } },
        { "EnvelopeChangedWhileReleasing",
          []
          {
              Script s;
              s.set (0, { { "amp.sustain", 0.7f }, { "amp.release", 0.6f }, { "fenv.sustain", 0.5f },
                          { "fenv.release", 0.6f }, { "filter.envAmount", 0.5f }, { "filter.cutoff", 600 } });
              // The first note has been released since 0.1 s, so these changes reach a voice in
              // its release; the later ones reach the second note while it is held.
              s.set (0.2, { { "amp.release", 0.25f }, { "amp.sustain", 0.3f }, { "fenv.release", 0.1f } });
              s.set (0.3, "amp.decay", 0.2f).set (0.4, "amp.sustain", 0.0f);
              return s.note (0.0, 0.1, 55).note (0.25, 0.35, 62).until (0.55);
          } },
        { "TempoSyncedLfoDivisionsAndTempos",
          []
          {
              Script s;
              s.set (0, { { "lfo.sync", 1 }, { "lfo.division", 0 }, { "lfo.destination", 1 }, { "lfo.amount", 0.8f },
                          { "lfo.wave", 1 }, { "filter.cutoff", 1200 } });
              s.tempo (0, 97);
              // Divisions 1 to 5 arrive at 0.08, 0.16, 0.24, 0.32 and 0.4 s, on top of division 0
              // from the start.
              for (int division = 1; division <= 5; ++division)
                  s.set (0.08 * division, "lfo.division", (float) division);
              // Tempos 20 and 400 test extremes; 0 at 0.6 s removes the reported tempo for the
              // last 0.2 s.
              s.tempo (0.25, 140).tempo (0.4, 20).tempo (0.5, 400).tempo (0.6, 0);
              return s.note (0.0, 0.7, 50).note (0.3, 0.65, 57).until (0.8);
          } },
        { "PitchWheelAcrossChannels",
          []
          {
              Script s;
              s.midi (0.05, juce::MidiMessage::pitchWheel (1, 0));
              // 16383 is the wheel's top and 0 (the message before) its bottom; 8192 below returns
              // channel 1 to centre, while channel 2 keeps its own bend.
              s.midi (0.1, juce::MidiMessage::pitchWheel (1, 16383));
              s.midi (0.13, juce::MidiMessage::pitchWheel (2, 3000));
              s.midi (0.15, juce::MidiMessage::pitchWheel (1, 8192));
              s.midi (0.2, juce::MidiMessage::pitchWheel (1, 12000));
              // Started with the wheel already bent.
              s.note (0.22, 0.4, 64);
              // The second note is on MIDI channel 2 at velocity 80, so only the channel 2 wheel
              // message applies to it.
              return s.note (0.0, 0.4, 60).note (0.02, 0.4, 55, 80, 2).until (0.55);
          } },
        { "ExpressionAndPressure",
          []
          {
              Script s;
              s.set (0, { { "filter.cutoff", 500 }, { "filter.resonance", 0.5f } });
              // Controllers 7 and 11, channel and key pressure, each taken to their extremes below
              // while two notes hold.
              s.midi (0.05, juce::MidiMessage::controllerEvent (1, 7, 64));
              s.midi (0.1, juce::MidiMessage::controllerEvent (1, 11, 100));
              s.midi (0.15, juce::MidiMessage::channelPressureChange (1, 90));
              s.midi (0.2, juce::MidiMessage::aftertouchChange (1, 62, 127));
              s.midi (0.25, juce::MidiMessage::controllerEvent (1, 7, 0));
              s.midi (0.3, juce::MidiMessage::controllerEvent (1, 7, 127));
              s.midi (0.32, juce::MidiMessage::channelPressureChange (1, 0));
              s.midi (0.34, juce::MidiMessage::controllerEvent (1, 74, 99)); // not one of ours
              return s.note (0.0, 0.4, 57).note (0.0, 0.4, 62).until (0.55);
          } },
        { "OscillatorWavesTuningAndSwitches",
          []
          {
              Script s;
              s.set (0, { { "osc1.octave", -1 }, { "osc1.semitone", 7 }, { "osc1.fine", 33.3f }, { "osc2.on", 1 },
                          { "osc2.octave", 1 }, { "osc2.semitone", -5 }, { "osc2.fine", -12.5f },
                          { "osc2.level", 0.6f }, { "osc1.wave", 0 }, { "osc2.wave", 3 } });
              // Steps 1 to 7 cycle osc1 through waves 1, 2, 3, 0, 1, 2, 3 and osc2 through 3, 0,
              // 1, 2, 3, 0, 1, every 0.05 s.
              for (int step = 1; step < 8; ++step)
              {
                  s.set (0.05 * step, "osc1.wave", (float) (step % 4));
                  s.set (0.05 * step, "osc2.wave", (float) ((step + 2) % 4));
              }
              s.set (0.12, "osc1.on", 0).set (0.18, "osc1.on", 1).set (0.24, "osc2.on", 0).set (0.3, "osc2.on", 1);
              s.set (0.33, "osc1.level", 0.2f);
              return s.note (0.0, 0.4, 50).note (0.01, 0.42, 69).until (0.5);
          } },
        { "OscillatorFrequencyLimits",
          []
          {
              Script s;
              s.set (0, { { "osc1.octave", 2 }, { "osc2.on", 1 }, { "osc2.octave", -2 }, { "osc2.semitone", -12 },
                          { "osc2.fine", -100 }, { "osc2.level", 1 }, { "osc2.wave", 3 },
                          { "filter.cutoff", 20000 } });
              // The wheel is fully down before the notes start, pushing keys 127 and 0 with the
              // octave and tuning offsets toward the frequency extremes.
              s.midi (0.0, juce::MidiMessage::pitchWheel (1, 0));
              return s.note (0.0, 0.2, 127).note (0.0, 0.2, 0).until (0.3);
          } },
        { "CutoffLimits",
          []
          {
              Script s;
              // Cutoff at its lowest with full resonance and a full-depth LFO on the filter; at
              // 0.15 s the cutoff and envelope jump to their highest.
              s.set (0, { { "filter.cutoff", 20 }, { "filter.resonance", 1 }, { "lfo.destination", 1 },
                          { "lfo.wave", 2 }, { "lfo.amount", 1 }, { "lfo.rate", 9 }, { "osc1.wave", 3 } });
              s.set (0.15, { { "filter.cutoff", 20000 }, { "filter.envAmount", 1 }, { "fenv.sustain", 1 },
                             { "filter.resonance", 0.1f } });
              s.midi (0.2, juce::MidiMessage::channelPressureChange (1, 127));
              return s.note (0.0, 0.3, 40).until (0.45);
          } },
        { "NoiseSwitchedOffAndOn",
          []
          {
              Script s;
              // Starts with noise as the only source, then mutes it, brings back osc1 and returns
              // noise at a lower level.
              s.set (0, { { "osc1.on", 0 }, { "noise.level", 1 }, { "filter.type", 1 }, { "filter.cutoff", 3000 } });
              s.set (0.1, "noise.level", 0).set (0.12, "osc1.on", 1).set (0.2, "noise.level", 0.4f);
              return s.note (0.0, 0.3, 60).note (0.05, 0.3, 72).until (0.45);
          } },
        { "VoiceStealingAndRetrigger",
          []
          {
              Script s;
              s.set (0, { { "amp.release", 0.3f }, { "osc2.on", 1 }, { "osc2.level", 0.3f } });
              // Eleven notes 0.02 s apart on keys 48 to 78 in steps of 3 with velocities 60 to
              // 110, all held at once: more than the eight voices in each voice set.
              for (int i = 0; i < 11; ++i)
                  s.note (0.02 * i, 0.3 + 0.01 * i, 48 + 3 * i, 60 + 5 * i);
              s.note (0.25, 0.4, 48); // the same key again while it still sounds
              return s.until (0.7);
          } },
        { "MonoModeNotesInOneBlock",
          []
          {
              Script s;
              s.preset = 5;
              // 0.001 s is 48 samples at 48000, so both note-ons fall into the first 512-sample
              // block.
              s.note (0.0, 0.3, 36).note (0.001, 0.3, 43); // one block: both sound
              s.note (0.1, 0.25, 48);                      // silences the channel first
              // A note-on with velocity 0, which MIDI treats as a note-off; key 50 is not held at
              // that point.
              s.midi (0.15, juce::MidiMessage::noteOn (1, 50, (juce::uint8) 0));
              s.note (0.2, 0.35, 55, 90, 2);
              return s.until (0.5);
          } },
        { "MasterVolumeRamps",
          []
          {
              Script s;
              // Volume jumps down, up, to zero and back, each starting a new block, so every ramp
              // starts at a block boundary.
              s.set (0.1, "master.volume", 0.2f).set (0.15, "master.volume", 1.0f).set (0.3, "master.volume", 0);
              s.set (0.33, "master.volume", 0.9f);
              return s.note (0.0, 0.4, 45).note (0.0, 0.4, 52).note (0.0, 0.4, 57).until (0.5);
          } },
        { "MonoOutput",
          []
          {
              Script s;
              s.preset = 12;
              // One output channel, so processed and reference buffers both have a single channel.
              s.channels = 1;
              s.set (0.2, "master.volume", 0.3f);
              return s.note (0.0, 0.3, 60).note (0.05, 0.3, 64).until (0.45);
          } },
        { "SampleRate44100OddBlocks",
          []
          {
              Script s;
              s.preset = 7;
              s.sampleRate = 44100.0;
              // 37-sample blocks at 44100 cut the script at positions that share no pattern with
              // the notes' samples.
              s.blockSize = 37;
              s.tempo (0, 128);
              return s.note (0.0, 0.2, 48).note (0.1, 0.35, 55).note (0.2, 0.3, 60).until (0.5);
          } },
        { "SampleRate96000Blocks1000",
          []
          {
              Script s;
              s.preset = 4;
              s.sampleRate = 96000.0;
              s.blockSize = 1000;
              return s.note (0.0, 0.4, 57).note (0.0, 0.4, 64).until (0.6);
          } },
        { "SampleRate22050SingleSampleBlocks",
          []
          {
              Script s;
              s.preset = 8;
              s.sampleRate = 22050.0;
              // One-sample blocks, so every per-block step runs once per sample.
              s.blockSize = 1;
              return s.note (0.0, 0.1, 60).until (0.15);
          } },
        { "SampleRate192000",
          []
          {
              Script s;
              s.preset = 16;
              s.sampleRate = 192000.0;
              // 333-sample blocks at 192000.
              s.blockSize = 333;
              s.set (0, "amp.attack", 0.05f);
              return s.note (0.0, 0.15, 45).note (0.02, 0.15, 69).until (0.25);
          } },
    };

    // Nine more cases, named like LfoFilterSquare, each from lfoCase with one destination and one
    // wave.
    for (int destination = 0; destination < 3; ++destination)
    {
        static const char* const destinations[] { "Pitch", "Filter", "Amplitude" };
        static const char* const waves[] { "Sine", "Triangle", "Square" };

        for (int wave = 0; wave < 3; ++wave)
            cases.push_back ({ std::string ("Lfo") + destinations[destination] + waves[wave],
                               [destination, wave] { return lfoCase (destination, wave); } });
    }

    // Every factory preset through a short phrase: chord, a release, a new note, wheel and mod wheel.
    for (int preset = 0; preset < (int) getFactoryPresets().size(); ++preset)
        cases.push_back ({ "FactoryPreset" + std::to_string (preset),
                           [preset]
                           {
                               Script s;
                               // Same phrase for every preset: a three-note chord whose lowest
                               // note is released at 0.2 s, a fourth note at 0.25 s, then the
                               // pitch wheel and mod wheel while notes sound.
                               s.preset = preset;
                               s.note (0.0, 0.2, 48).note (0.0, 0.45, 55).note (0.0, 0.45, 64);
                               s.note (0.25, 0.45, 67, 80);
                               s.midi (0.3, juce::MidiMessage::pitchWheel (1, 10000));
                               s.midi (0.35, juce::MidiMessage::controllerEvent (1, 1, 90));
                               return s.until (0.7);
                           } });

    return cases;
}

class RenderEquivalence : public testing::TestWithParam<Case>
{
};

TEST_P (RenderEquivalence, EngineMatchesPlainComputationBitForBit)
{
    // make() builds a fresh Script for each test, so no case shares state with another.
    playAndCompare (GetParam().make());
}

// Names each instantiated test after its case, e.g.
// Cases/RenderEquivalence.EngineMatchesPlainComputationBitForBit/MonoOutput.
INSTANTIATE_TEST_SUITE_P (Cases, RenderEquivalence, testing::ValuesIn (makeCases()),
                          [] (const testing::TestParamInfo<Case>& caseInfo) { return caseInfo.param.name; });
} // namespace
