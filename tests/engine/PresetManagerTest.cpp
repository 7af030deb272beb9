#include "engine/CaldrinAudioProcessor.h"
#include "engine/FactoryPresets.h"
#include "engine/ParameterLayout.h"
#include "engine/PresetManager.h"

#include "support/ProcessorState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
const char* const initialDescription = "A clean saw oscillator with a wide-open filter.";

// Calls back on every value change and gesture of every parameter of a processor.
struct ParameterWatcher final : juce::AudioProcessorParameter::Listener
{
    explicit ParameterWatcher (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~ParameterWatcher() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float) override
    {
        events.push_back ("value " + std::to_string (index));

        if (onValueChanged)
            onValueChanged (index);
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ((starting ? "begin " : "end ") + std::to_string (index));
    }

    juce::AudioProcessor& processor;
    std::vector<std::string> events;
    std::function<void (int)> onValueChanged;
};

class PresetManagerTest : public ::testing::Test
{
protected:
    std::vector<float> normalisedValues()
    {
        std::vector<float> values;

        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());

        return values;
    }

    void expectParametersHoldRecord (int index)
    {
        const auto& record = getFactoryPresets()[(size_t) index];

        for (const auto& value : record.values)
        {
            auto* parameter = processor.parameters.getParameter (value.id);
            const float tolerance = 1.0e-6f * parameter->getNormalisableRange().getRange().getLength() + 1.0e-6f;
            EXPECT_NEAR (getPlainParameterValue (processor.parameters, value.id), value.value, tolerance)
                << record.name << ": " << value.id;
        }
    }

    void expectCurrentRecord (int index)
    {
        const auto& record = getFactoryPresets()[(size_t) index];
        EXPECT_EQ (manager.getFactoryPresetIndex(), index);
        EXPECT_EQ (manager.getPresetName(), record.name);
        EXPECT_EQ (manager.getCategory(), record.category);
        EXPECT_EQ (manager.getDescription(), record.description);
        EXPECT_EQ (manager.getUserPresetFile(), juce::File());
        EXPECT_TRUE (manager.isFactoryPreset());
    }

    // Puts every sound parameter away from every record, so a write that is missed shows.
    void scrambleSoundParameters()
    {
        for (const auto& id : getSoundParameterIds())
        {
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 0.93f : 0.07f);
        }
    }

    CaldrinAudioProcessor processor;
    PresetManager& manager = processor.presetManager;
};

TEST_F (PresetManagerTest, FreshManagerHasItsOwnTextsAndWritesNothing)
{
    setPlainParameterValue (processor.parameters, "filter.cutoff", 640.0f);
    const auto before = normalisedValues();

    ParameterWatcher watcher (processor);
    PresetManager fresh (processor.parameters);

    EXPECT_EQ (fresh.getFactoryPresetIndex(), 0);
    EXPECT_EQ (fresh.getPresetName(), "Init Patch");
    EXPECT_EQ (fresh.getCategory(), "Starter");
    EXPECT_EQ (fresh.getDescription(), initialDescription);
    EXPECT_EQ (fresh.getUserPresetFile(), juce::File());
    EXPECT_TRUE (fresh.isFactoryPreset());
    EXPECT_TRUE (watcher.events.empty());
    EXPECT_EQ (normalisedValues(), before);

    fresh.applyFactoryPreset (0);
    EXPECT_EQ (fresh.getDescription(), getFactoryPresets()[0].description);
    EXPECT_NE (fresh.getDescription(), initialDescription);
}

TEST_F (PresetManagerTest, ProcessorStartsOnRecordZero)
{
    expectCurrentRecord (0);
    expectParametersHoldRecord (0);
}

TEST_F (PresetManagerTest, ApplyClampsTheIndex)
{
    const std::pair<int, int> cases[] = {
        { -5, 0 }, { -1, 0 }, { INT_MIN, 0 }, { 3, 3 }, { 16, 16 }, { 17, 16 }, { 100, 16 }, { INT_MAX, 16 },
    };

    for (const auto& [requested, applied] : cases)
    {
        SCOPED_TRACE ("index " + std::to_string (requested));
        manager.applyFactoryPreset (applied == 0 ? 9 : 0); // start elsewhere
        scrambleSoundParameters();

        manager.applyFactoryPreset (requested);

        expectCurrentRecord (applied);
        expectParametersHoldRecord (applied);
    }
}

TEST_F (PresetManagerTest, EachApplyWritesThe33SoundParametersOneGestureEach)
{
    ParameterWatcher watcher (processor);
    manager.applyFactoryPreset (7);

    std::vector<std::string> expected;

    for (const auto& id : getSoundParameterIds())
    {
        const auto index = std::to_string (processor.parameters.getParameter (id)->getParameterIndex());
        expected.insert (expected.end(), { "begin " + index, "value " + index, "end " + index });
    }

    EXPECT_EQ (watcher.events, expected);
}

TEST_F (PresetManagerTest, PreviousAndNextWrapAround)
{
    struct Case
    {
        int from;
        bool next;
        int to;
    };

    const Case cases[] = {
        { 0, false, 16 }, { 16, true, 0 }, { 5, true, 6 }, { 5, false, 4 }, { 1, false, 0 }, { 15, true, 16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.from) + (c.next ? " next" : " previous"));
        manager.applyFactoryPreset (c.from);
        scrambleSoundParameters();

        if (c.next)
            manager.applyNextFactoryPreset();
        else
            manager.applyPreviousFactoryPreset();

        expectCurrentRecord (c.to);
        expectParametersHoldRecord (c.to);
    }
}

TEST_F (PresetManagerTest, SelectSetsTextsAndWritesNoParameter)
{
    manager.applyFactoryPreset (9);
    const auto before = normalisedValues();
    ParameterWatcher watcher (processor);

    manager.selectFactoryPreset (4);
    expectCurrentRecord (4);

    manager.selectFactoryPreset (-3);
    expectCurrentRecord (0);

    manager.selectFactoryPreset (40);
    expectCurrentRecord (16);

    EXPECT_TRUE (watcher.events.empty());
    EXPECT_EQ (normalisedValues(), before);
}

TEST_F (PresetManagerTest, InterfaceSettingsAreNeverTouched)
{
    setPlainParameterValue (processor.parameters, "ui.hints", 0.0f);
    setPlainParameterValue (processor.parameters, "ui.theme", 1.0f);
    setPlainParameterValue (processor.parameters, "ui.size", 120.0f);

    std::vector<int> interfaceIndices;

    for (const char* id : { "ui.hints", "ui.theme", "ui.size" })
        interfaceIndices.push_back (processor.parameters.getParameter (id)->getParameterIndex());

    ParameterWatcher watcher (processor);

    for (int i = 0; i < (int) getFactoryPresets().size(); ++i)
        manager.applyFactoryPreset (i);

    manager.applyNextFactoryPreset();
    manager.applyPreviousFactoryPreset();
    manager.selectFactoryPreset (3);
    manager.applyParameterValues (getFactoryPresets()[11].values);

    for (const auto& event : watcher.events)
        for (int index : interfaceIndices)
            EXPECT_NE (event.substr (event.find (' ') + 1), std::to_string (index)) << event;

    EXPECT_EQ (getPlainParameterValue (processor.parameters, "ui.hints"), 0.0f);
    EXPECT_EQ (getPlainParameterValue (processor.parameters, "ui.theme"), 1.0f);
    EXPECT_EQ (getPlainParameterValue (processor.parameters, "ui.size"), 120.0f);
}

TEST_F (PresetManagerTest, IndexIsCurrentBeforeTheWritesAndTextsAfter)
{
    manager.applyFactoryPreset (3);

    ParameterWatcher watcher (processor);
    std::vector<int> seenIndices;
    juce::StringArray seenNames, seenDescriptions;
    watcher.onValueChanged = [&] (int)
    {
        seenIndices.push_back (manager.getFactoryPresetIndex());
        seenNames.add (manager.getPresetName());
        seenDescriptions.add (manager.getDescription());
    };

    manager.applyFactoryPreset (5);

    ASSERT_EQ (seenIndices.size(), 33u);

    for (size_t i = 0; i < seenIndices.size(); ++i)
    {
        EXPECT_EQ (seenIndices[i], 5);
        EXPECT_EQ (seenNames[(int) i], "Neon Glass Pluck");
        EXPECT_EQ (seenDescriptions[(int) i], getFactoryPresets()[3].description);
    }

    expectCurrentRecord (5);
}

// A host's program change reaches the parameters one at a time, and a host (or its autosave) may
// take a state from a listener of those writes. Whatever the getters show meanwhile, the state must
// pair the index with that program's own name and no user preset file, or keep the user preset
// before it whole: never the user preset's name and file under the new index, which a restore would
// take for that user preset and a save would write the new program's sound into.
TEST_F (PresetManagerTest, StateTakenDuringAProgramChangeHoldsOneWholeRecord)
{
    PresetManager::getUserPresetFolder().deleteRecursively();
    const auto& bank = getFactoryPresets();
    processor.setCurrentProgram (5);
    ASSERT_TRUE (manager.saveCurrentAsUserPreset());
    const auto userName = manager.getPresetName();
    const auto userFileName = manager.getUserPresetFile().getFileName();

    ParameterWatcher watcher (processor);
    std::vector<std::unique_ptr<juce::XmlElement>> states;
    juce::StringArray namesShown;
    watcher.onValueChanged = [&] (int)
    {
        namesShown.add (manager.getPresetName());
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        states.push_back (juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()));
    };

    processor.setCurrentProgram (7);
    watcher.onValueChanged = nullptr;

    ASSERT_EQ (states.size(), 33u);
    EXPECT_EQ (namesShown[0], userName) << "the getters keep the texts until the writes are done";

    for (const auto& state : states)
    {
        ASSERT_NE (state, nullptr);
        const auto index = state->getIntAttribute ("factoryPresetIndex", -1);
        const auto name = state->getStringAttribute ("presetName");
        const auto file = state->getStringAttribute ("userPresetFile");
        const bool previousWhole = index == 5 && name == userName && file == userFileName;
        const bool newWhole = index == 7 && name == bank[7].name && ! state->hasAttribute ("userPresetFile");
        EXPECT_TRUE (previousWhole || newWhole) << "index " << index << " with name " << name << " and file " << file;
    }

    PresetManager::getUserPresetFolder().deleteRecursively();
}

// Loads and restores change the values and the record in two steps, and a save, a state or another
// change may come between them: from a listener of the writes, or from another thread. None of them
// may lead a save to write a mix of two presets into either's file.
TEST_F (PresetManagerTest, SavesNeverWriteOverAFileWhileItsPresetIsChanging)
{
    const auto folder = PresetManager::getUserPresetFolder();
    folder.deleteRecursively();

    // Two user presets whose every sound parameter differs, and a state saved on the first.
    const auto makePreset = [] (const char* name, float normalised)
    {
        CaldrinAudioProcessor maker;

        for (const auto& id : getSoundParameterIds())
            maker.parameters.getParameter (id)->setValueNotifyingHost (normalised);

        EXPECT_TRUE (maker.presetManager.saveUserPreset (name, "User", "x"));
        return maker.presetManager.getUserPresetFile();
    };

    const auto first = makePreset ("First", 0.1f), second = makePreset ("Second", 0.9f);
    CaldrinAudioProcessor onFirst;
    ASSERT_TRUE (onFirst.presetManager.loadUserPresetFile (first));
    const auto stateOnFirst = stateOf (onFirst);
    const auto bytesOf = [] (const juce::File& f) { return f.loadFileAsString(); };
    const auto firstBytes = bytesOf (first), secondBytes = bytesOf (second);

    struct Case
    {
        const char* name;
        juce::File startsOn;
        std::function<void (CaldrinAudioProcessor&)> change;  // what the processor is doing
        std::function<void (CaldrinAudioProcessor&)> between; // what a listener does half way through
    };

    const auto save = [] (CaldrinAudioProcessor& p) { EXPECT_FALSE (p.presetManager.saveCurrentAsUserPreset()); };
    const auto restoreFirst = [&] (CaldrinAudioProcessor& p) { restore (p, stateOnFirst); };
    const auto loadSecond = [&] (CaldrinAudioProcessor& p) { ASSERT_TRUE (p.presetManager.loadUserPresetFile (second)); };

    const Case cases[] = {
        { "a save during a restore", second, restoreFirst, save },
        { "a save during a load", first, loadSecond, save },
        { "a restore during a load", first, loadSecond, restoreFirst },
        { "a load during a restore", second, restoreFirst, loadSecond },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CaldrinAudioProcessor p;
        ASSERT_TRUE (p.presetManager.loadUserPresetFile (c.startsOn));

        // Half way through the change's writes.
        ParameterWatcher watcher (p);
        int writes = 0;
        std::string stateBetween;
        watcher.onValueChanged = [&] (int)
        {
            if (++writes == 16)
            {
                c.between (p);
                stateBetween = stateOf (p);
            }
        };

        c.change (p);
        watcher.onValueChanged = nullptr;
        ASSERT_GE (writes, 16);

        EXPECT_EQ (bytesOf (first), firstBytes);
        EXPECT_EQ (bytesOf (second), secondBytes);

        // Whatever the sound is now, it is saved as a file of its own; so is the sound of a state
        // taken meanwhile, reopened.
        ASSERT_TRUE (p.presetManager.saveCurrentAsUserPreset());
        CaldrinAudioProcessor reopened;
        restore (reopened, stateBetween);
        ASSERT_TRUE (reopened.presetManager.saveCurrentAsUserPreset());
        EXPECT_EQ (bytesOf (first), firstBytes);
        EXPECT_EQ (bytesOf (second), secondBytes);

        for (const auto& file : PresetManager::getUserPresetFiles())
            if (file != first && file != second)
                ASSERT_TRUE (file.deleteFile());
    }

    folder.deleteRecursively();
}

TEST_F (PresetManagerTest, ApplyParameterValuesWritesKnownPairsInOrder)
{
    ParameterWatcher watcher (processor);
    const auto cutoff = std::to_string (processor.parameters.getParameter ("filter.cutoff")->getParameterIndex());
    const auto octave = std::to_string (processor.parameters.getParameter ("osc1.octave")->getParameterIndex());

    manager.applyParameterValues ({ { "filter.cutoff", 30000.0f }, { "no.such.parameter", 1.0f },
                                    { "osc1.octave", -1.0f } });

    const std::vector<std::string> expected { "begin " + cutoff,  "value " + cutoff, "end " + cutoff,
                                              "begin " + octave, "value " + octave, "end " + octave };
    EXPECT_EQ (watcher.events, expected);
    EXPECT_FLOAT_EQ (getPlainParameterValue (processor.parameters, "filter.cutoff"), 20000.0f);
    EXPECT_EQ (getPlainParameterValue (processor.parameters, "osc1.octave"), -1.0f);
    expectCurrentRecord (0); // a plain list of values is not a preset change
}
//==============================================================================
// The record is written on the message thread (preset changes, the browser) and on the host's
// state thread (a restore), and read on the other while that happens: by a host saving its
// project, and by the editor. Readers below run on threads of their own; a read that races an
// unguarded write of a juce::String can read freed text, which the sanitized build reports.

// Collects what reader threads find wrong, for the test thread to report.
struct ReaderFindings
{
    void add (const std::string& finding)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (findings.size() < 5)
            findings.push_back (finding);

        ++count;
    }

    void expectNone()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        EXPECT_EQ (count, 0) << (findings.empty() ? std::string() : findings.front());
    }

    std::mutex mutex;
    std::vector<std::string> findings;
    int count = 0;
};

// The index and name a saved state holds.
std::pair<int, juce::String> savedIndexAndName (CaldrinAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

    if (xml == nullptr)
        return { -1, {} };

    return { xml->getIntAttribute ("factoryPresetIndex", -1), xml->getStringAttribute ("presetName") };
}

// Restores on a host thread race state saves on two others. A restore makes a factory preset
// current with its index and texts at once, so every saved state must pair an index with that
// record's own name.
TEST_F (PresetManagerTest, StatesSavedDuringRestoresPairEachIndexWithItsName)
{
    const auto& bank = getFactoryPresets();
    std::vector<juce::MemoryBlock> states;

    for (int index = 0; index < (int) bank.size(); ++index)
    {
        CaldrinAudioProcessor source;
        source.setCurrentProgram (index);
        source.getStateInformation (states.emplace_back());
    }

    std::atomic<bool> restoring { true };
    ReaderFindings findings;
    std::vector<std::thread> readers;

    for (int r = 0; r < 2; ++r)
        readers.emplace_back ([&]
        {
            while (restoring)
            {
                const auto [index, name] = savedIndexAndName (processor);

                if (! juce::isPositiveAndBelow (index, (int) bank.size()) || name != bank[(size_t) index].name)
                    findings.add ("state with index " + std::to_string (index) + " and name " + name.toStdString());
            }
        });

    std::thread host ([&]
    {
        for (int round = 0; round < 30; ++round)
            for (const auto& state : states)
                processor.setStateInformation (state.getData(), (int) state.getSize());

        restoring = false;
    });

    host.join();

    for (auto& reader : readers)
        reader.join();

    findings.expectNone();
}

// Factory preset changes, user preset saves and loads on the message thread race state saves and
// record reads on two other threads. Every record read must be one the writer made current, whole:
// a factory preset's name, category and description together with no file, or one user preset's.
TEST_F (PresetManagerTest, RecordReadsDuringPresetChangesAreWhole)
{
    PresetManager::getUserPresetFolder().deleteRecursively();
    const auto& bank = getFactoryPresets();
    const juce::StringArray userNames { "Race One", "Race Two" };
    const juce::String userCategory ("User"), userDescription ("User preset saved from Sonivera.");

    const auto isWhole = [&] (const PresetManager::CurrentPreset& record)
    {
        if (! juce::isPositiveAndBelow (record.factoryPresetIndex, (int) bank.size()))
            return false;

        if (record.isFactoryPreset)
        {
            for (const auto& preset : bank)
                if (record.presetName == preset.name && record.category == preset.category
                    && record.description == preset.description && record.userPresetFile == juce::File())
                    return true;

            return false;
        }

        return userNames.contains (record.presetName) && record.category == userCategory
               && record.description == userDescription
               && record.userPresetFile == PresetManager::getUserPresetFileForName (record.presetName);
    };

    for (const auto& name : userNames)
        ASSERT_TRUE (manager.saveUserPreset (name, userCategory, userDescription));

    std::atomic<bool> writing { true };
    ReaderFindings findings;

    std::thread stateReader ([&]
    {
        while (writing)
        {
            const auto [index, name] = savedIndexAndName (processor);

            if (! juce::isPositiveAndBelow (index, (int) bank.size())
                || ! (userNames.contains (name) || std::any_of (bank.begin(), bank.end(), [&] (const auto& p) { return p.name == name; })))
                findings.add ("state with index " + std::to_string (index) + " and name " + name.toStdString());
        }
    });

    std::thread recordReader ([&]
    {
        while (writing)
        {
            const auto record = manager.getCurrentPreset();

            if (! isWhole (record))
                findings.add ("record " + record.presetName.toStdString() + " / " + record.category.toStdString()
                              + " / " + record.description.toStdString() + " / " + record.userPresetFile.getFileName().toStdString());

            // The single reads each give a value of their own moment.
            (void) manager.getPresetName();
            (void) manager.getCategory();
            (void) manager.getDescription();
            (void) manager.getUserPresetFile();
            (void) manager.isFactoryPreset();
            (void) processor.getCurrentProgram();
        }
    });

    for (int round = 0; round < 100; ++round)
    {
        processor.loadFactoryPreset (round % (int) bank.size());
        EXPECT_TRUE (manager.saveUserPreset (userNames[round % 2], userCategory, userDescription));
        processor.loadNextFactoryPreset();
        EXPECT_TRUE (manager.loadUserPresetFile (PresetManager::getUserPresetFileForName (userNames[(round + 1) % 2])));
        manager.selectFactoryPreset (round);
    }

    writing = false;
    stateReader.join();
    recordReader.join();
    findings.expectNone();
    PresetManager::getUserPresetFolder().deleteRecursively();
}
} // namespace
