/*
 * Checks that non-finite parameter values never take hold. A bad normalised write leaves each
 * parameter, its raw value and an attached control at the last finite value. A bad raw value
 * stored directly changes nothing audible. A state restore reaches listeners only when a change
 * made off the message thread may still be waiting for the host. A listener records parameter
 * changes only while its flag is set, so a test can capture exactly one rendered block.
 */
#include "engine/CaldrinAudioProcessor.h"
#include "engine/ParameterLayout.h"
#include "support/AudioAnalysis.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace
{
// NaN, infinity and minus infinity are the three bad values both guard tests feed in.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Returns a fresh block holding the processor's saved state, so two states can be compared byte
// for byte.
juce::MemoryBlock stateOf (CaldrinAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

bool allFinite (const std::vector<float>& samples)
{
    return std::all_of (samples.begin(), samples.end(), [] (float x) { return std::isfinite (x); });
}

// Every change a processor's listeners hear while `listening` is set.
struct ChangeRecorder final : juce::AudioProcessorListener
{
    // Registers in the constructor and unregisters in the destructor, so the recorder must not
    // outlive the processor it watches.
    explicit ChangeRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~ChangeRecorder() override { processor.removeListener (this); }

    // Only parameter changes are recorded; other processor changes arrive through
    // audioProcessorChanged and are dropped.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (listening)
            changes.emplace_back (index, value);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    // Starts false, so changes made while a test sets things up are not recorded.
    bool listening = false;
    std::vector<std::pair<int, float>> changes;
};
} // namespace

// A generic editor's attachment registers after the guard, so it hears the bad value first; it
// must end up showing the value the parameter kept.
TEST (ParameterGuard, EveryParameterKeepsItsLastFiniteValueAndItsListenersShowIt)
{
    CaldrinAudioProcessor processor;
    // Loads program 9 first, so the kept values are that program's rather than a fresh
    // processor's.
    processor.setCurrentProgram (9);

    for (auto* parameter : processor.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        float shown = -12345.0f;
        // -12345 lies outside every range in the layout, so `shown` can only equal `plain` once
        // the attachment has reported the value the parameter kept.
        juce::ParameterAttachment attachment (ranged, [&] (float plain) { shown = plain; });
        // Captured before any bad write; each of the three bad writes in turn must leave the
        // normalised, raw and shown values exactly at these.
        const float normalised = ranged.getValue();
        const float plain = getPlainParameterValue (processor.parameters, ranged.paramID);
        const auto* raw = processor.parameters.getRawParameterValue (ranged.paramID);

        for (const float bad : { notANumber, infinity, -infinity })
        {
            SCOPED_TRACE (ranged.paramID + " = " + juce::String (bad));
            ranged.beginChangeGesture();
            ranged.setValueNotifyingHost (bad);
            ranged.endChangeGesture();

            EXPECT_EQ (ranged.getValue(), normalised);
            EXPECT_EQ (raw->load(), plain);
            EXPECT_EQ (shown, plain);
        }
    }
}

// The guard keeps bad values out of the raw values; a write racing it on another thread could
// still show one there for a moment. The voices and the master stage then play on as before.
TEST (ParameterGuard, ABadRawValueLeavesTheSoundAsItWas)
{
    // The twin gets the same chord but no bad values, so it is the reference for untouched
    // playback.
    CaldrinAudioProcessor processor, twin;
    ProcessorHarness harness (processor), twinHarness (twin);
    const std::vector<ProcessorHarness::Event> chord { { 0, juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100) },
                                                       { 0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) } };
    harness.render (4096, chord);
    twinHarness.render (4096, chord);

    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID&> (*parameter).paramID;
        auto* raw = processor.parameters.getRawParameterValue (id);
        const float value = raw->load();

        for (const float bad : { notANumber, infinity, -infinity })
        {
            SCOPED_TRACE (id + " = " + juce::String (bad));
            // Stores straight into the atomic raw value, past the guard, the way a racing write
            // could leave it for a block.
            raw->store (bad);
            harness.render (512);
            raw->store (value);
            // The processor renders 512 samples with the bad value and 512 with the good one, the
            // twin 1024 in one go, so their outputs must agree sample for sample.
            harness.render (512);
            twinHarness.render (1024);
            // ASSERT stops at the first parameter that changes the sound instead of repeating the
            // failure for every later one.
            ASSERT_TRUE (harness.left == twinHarness.left) << "the sound changed";
        }
    }

    EXPECT_TRUE (allFinite (harness.left));
    // Checks the chord is still sounding at the end, so the equality above cannot pass on silence
    // alone.
    EXPECT_GT (audio_analysis::rms (harness.left.data(), harness.left.size() - 4096, harness.left.size()), 0.05);
}

// After a restore, every parameter is announced once at the next block, but only when a change
// made off the message thread since the last block may still wait for a host.
TEST (ParameterGuard, ARestoreIsAnnouncedOnlyWhenOlderChangesMayWaitForTheHost)
{
    CaldrinAudioProcessor processor, source;
    source.setCurrentProgram (12);
    const auto state = stateOf (source);
    ProcessorHarness harness (processor);
    ChangeRecorder recorder (processor);
    const auto onAnotherThread = [&] (float cutoff)
    {
        // The thread is joined before returning, so the write has finished, but it ran off the
        // message thread.
        std::thread ([&] { setPlainParameterValue (processor.parameters, "filter.cutoff", cutoff); }).join();
    };
    const auto changesInNextBlock = [&]
    {
        recorder.changes.clear();
        recorder.listening = true;
        harness.render (harness.blockSize);
        recorder.listening = false;
        return recorder.changes;
    };

    // One block up front passes on whatever construction changed, so the first step starts with
    // nothing pending.
    harness.render (harness.blockSize);

    struct Step
    {
        const char* name;
        std::function<void()> before;
        bool announced;
    };

    // The steps run in order on one processor; each ends with a restore and one block, so the next
    // starts with nothing pending. Step four's own block passes its change on before the restore.
    const Step steps[] = {
        { "a restore alone", [] {}, false },
        { "changes on the message thread", [&] { setPlainParameterValue (processor.parameters, "filter.cutoff", 700.0f); }, false },
        { "a change on another thread", [&] { onAnotherThread (800.0f); }, true },
        { "a change on another thread that a block has passed on", [&] { onAnotherThread (900.0f); harness.render (harness.blockSize); }, false },
        { "a program change on another thread", [&] { std::thread ([&] { processor.setCurrentProgram (5); }).join(); }, true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.before();
        processor.setStateInformation (state.getData(), (int) state.getSize());
        const auto changes = changesInNextBlock();

        if (! step.announced)
        {
            EXPECT_TRUE (changes.empty()) << changes.size();
            continue;
        }

        const auto& parameters = processor.getParameters();
        // An announcement is one change per parameter, each carrying the restored normalised
        // value.
        ASSERT_EQ (changes.size(), (size_t) parameters.size());

        for (const auto& [index, value] : changes)
            EXPECT_EQ (value, parameters[index]->getValue()) << index;

        // A second block must hear nothing: the restore is announced once.
        EXPECT_TRUE (changesInNextBlock().empty());
    }
}
