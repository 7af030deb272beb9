/*
 * Tests that the processor's program list mirrors the factory preset bank, and that each way of
 * loading a factory preset logs and panics before any parameter changes. A LogTail reads the
 * debug-log lines written after it was built. A FirstWriteProbe snapshots that tail at the first
 * parameter write, so a test can compare what was logged before the load touched a parameter with
 * everything logged. expectOnRecord checks the current program, the preset name and every stored
 * value against the bank entry.
 */
#include "engine/CaldrinAudioProcessor.h"
#include "engine/FactoryPresets.h"
#include "engine/ParameterLayout.h"
#include "support/AudioAnalysis.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace
{
// The messages the debug log gained since construction, timestamps stripped.
class LogTail
{
public:
    LogTail()
    {
        // Only a juce::FileLogger exposes a file; with any other logger, file stays default and
        // SetUp's existsAsFile check fails.
        if (auto* logger = dynamic_cast<juce::FileLogger*> (juce::Logger::getCurrentLogger()))
            file = logger->getLogFile();

        // Recording the size at construction makes messages() skip everything logged earlier.
        start = file.getSize();
    }

    juce::StringArray messages() const
    {
        juce::FileInputStream in (file);
        juce::StringArray result;

        if (! in.openedOk())
            return result;

        in.setPosition (start);

        for (const auto& line : juce::StringArray::fromLines (in.readEntireStreamAsString()))
            if (line.isNotEmpty())
                result.add (line.fromFirstOccurrenceOf (" | ", false, false));

        return result;
    }

    juce::File file;

private:
    juce::int64 start = 0;
};

// Runs a callback at the first parameter write, and only then.
struct FirstWriteProbe final : juce::AudioProcessorParameter::Listener
{
    FirstWriteProbe (juce::AudioProcessor& processorToWatch, std::function<void()> callback)
        : processor (processorToWatch), onFirstWrite (std::move (callback))
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~FirstWriteProbe() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int, float) override
    {
        // The flag keeps later writes in the same load from overwriting the snapshot taken at the
        // first one.
        if (! fired)
        {
            fired = true;
            onFirstWrite();
        }
    }

    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessor& processor;
    std::function<void()> onFirstWrite;
    bool fired = false;
};

class ProgramsTest : public ::testing::Test
{
protected:
    // The member processor is constructed before SetUp runs, so the log file must already exist
    // once the processor is built.
    void SetUp() override { ASSERT_TRUE (LogTail().file.existsAsFile()) << "the processor opens the debug log"; }

    void expectOnRecord (int index)
    {
        EXPECT_EQ (processor.getCurrentProgram(), index);
        EXPECT_EQ (processor.presetManager.getPresetName(), getFactoryPresets()[(size_t) index].name);

        for (const auto& value : getFactoryPresets()[(size_t) index].values)
        {
            auto* parameter = processor.parameters.getParameter (value.id);
            // The tolerance scales with the parameter's range, so for a range of length 20000 it
            // is 0.02 plus 1e-6.
            const float tolerance = 1.0e-6f * parameter->getNormalisableRange().getRange().getLength() + 1.0e-6f;
            EXPECT_NEAR (getPlainParameterValue (processor.parameters, value.id), value.value, tolerance) << value.id;
        }
    }

    CaldrinAudioProcessor processor;
};

TEST_F (ProgramsTest, ProgramListIsTheFactoryBank)
{
    const auto& bank = getFactoryPresets();
    ASSERT_EQ (processor.getNumPrograms(), 17);

    for (int i = 0; i < 17; ++i)
        EXPECT_EQ (processor.getProgramName (i), bank[(size_t) i].name);

    // Negative, past-the-end and extreme indices all yield an empty name.
    for (int index : { -1, 17, INT_MIN, INT_MAX })
        EXPECT_EQ (processor.getProgramName (index), "") << index;

    // Renaming is ignored, and it leaves the current program at 0.
    processor.changeProgramName (3, "Renamed");
    EXPECT_EQ (processor.getProgramName (3), bank[3].name);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST_F (ProgramsTest, SetCurrentProgramLogsPanicsThenClampsAndApplies)
{
    // Each pair is the requested index and the index expected after clamping into 0..16; the log
    // line still carries the raw requested index.
    const std::pair<int, int> cases[] = { { -5, 0 }, { 99, 16 }, { 7, 7 }, { 16, 16 }, { 0, 0 } };

    for (const auto& [requested, applied] : cases)
    {
        SCOPED_TRACE ("program " + std::to_string (requested));
        // Preloads a different preset (9, or 3 when the target is 9) so the load must change
        // parameters and the probe fires.
        processor.presetManager.applyFactoryPreset (applied == 9 ? 3 : 9);

        LogTail tail;
        juce::StringArray loggedBeforeFirstWrite;
        FirstWriteProbe probe (processor, [&] { loggedBeforeFirstWrite = tail.messages(); });

        processor.setCurrentProgram (requested);

        const juce::StringArray expected ("loadFactoryPreset index=" + juce::String (requested), "panic");
        EXPECT_EQ (tail.messages(), expected);
        // An exact match proves that both the load line and the panic were logged before the first
        // parameter write.
        EXPECT_EQ (loggedBeforeFirstWrite, expected);
        expectOnRecord (applied);
    }
}

TEST_F (ProgramsTest, ArrowStepsPanicFirstAndLogNoLoadLine)
{
    struct Case
    {
        int from;
        bool next;
        int to;
    };

    // Steps wrap around: previous from 0 lands on 16, and next from 16 lands on 0.
    const Case cases[] = { { 0, false, 16 }, { 16, true, 0 }, { 4, true, 5 }, { 4, false, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.from) + (c.next ? " next" : " previous"));
        processor.presetManager.applyFactoryPreset (c.from);

        LogTail tail;
        juce::StringArray loggedBeforeFirstWrite;
        FirstWriteProbe probe (processor, [&] { loggedBeforeFirstWrite = tail.messages(); });

        if (c.next)
            processor.loadNextFactoryPreset();
        else
            processor.loadPreviousFactoryPreset();

        // Arrow steps log only the panic, with no load line.
        EXPECT_EQ (tail.messages(), juce::StringArray ("panic"));
        EXPECT_EQ (loggedBeforeFirstWrite, juce::StringArray ("panic"));
        expectOnRecord (c.to);
    }
}

// A held note keeps sounding unless the load panics first.
TEST_F (ProgramsTest, EveryFactoryLoadSilencesHeldNotes)
{
    const std::pair<const char*, std::function<void()>> loads[] = {
        { "setCurrentProgram", [this] { processor.setCurrentProgram (2); } },
        { "loadFactoryPreset", [this] { processor.loadFactoryPreset (12); } },
        { "loadNextFactoryPreset", [this] { processor.loadNextFactoryPreset(); } },
        { "loadPreviousFactoryPreset", [this] { processor.loadPreviousFactoryPreset(); } },
    };

    ProcessorHarness harness (processor);

    for (const auto& [name, load] : loads)
    {
        SCOPED_TRACE (name);
        processor.presetManager.applyFactoryPreset (0);
        harness.left.clear();
        // The note starts at sample 0, and the RMS check over the later part of the block confirms
        // that it is still sounding.
        harness.render (4096, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
        ASSERT_GT (audio_analysis::rms (harness.left.data(), 2048, 4096), 0.01);

        load();
        harness.left.clear();
        harness.render (1024);

        // Requires exact silence across the whole buffer, so any tail left by the held note fails.
        EXPECT_EQ (audio_analysis::peak (harness.left.data(), 0, harness.left.size()), 0.0);
    }
}
} // namespace
