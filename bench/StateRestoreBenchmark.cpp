// What opening a project costs the synth: restoring a state saved on a user preset, with the
// preset folder holding 200 presets, and judging a 1 MiB state of many entries.
//   userPresetRestore/<folder>/<lookup>: the state names one of the folder's presets, by its file
//     (as states record it) or by its name alone (as older states do, or when that file has been
//     renamed), in a folder of 200 presets with descriptions of 20,000 Japanese characters or of
//     one short line. Every file has changed since the previous restore, so none is known yet.
//   stateJudging/manyEntries: setStateInformation on a 1 MiB state whose parameter tree holds
//     250,000 empty foreign entries, beside juceParse/manyEntries, JUCE's own parse of its text.

#include "engine/CaldrinAudioProcessor.h"
#include "engine/ParameterLayout.h"
#include "engine/PresetManager.h"
#include "engine/SafeXmlParser.h"
#include "tests/support/CycledText.h"
#include "tests/support/StateEnvelope.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace
{
constexpr int folderPresets = 200;

enum class Descriptions
{
    long20000Japanese,
    shortLine
};

enum class Lookup
{
    recordedFile,
    nameAlone
};

// The folder's presets as saveUserPreset writes them, "Preset 000" to "Preset 199".
void fillFolder (Descriptions descriptions)
{
    PresetManager::getUserPresetFolder().deleteRecursively();
    CaldrinAudioProcessor source;
    const auto description = descriptions == Descriptions::shortLine
                               ? juce::String ("A short line.")
                               : cycledText ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe8\xaa\xac\xe6\x98\x8e", 20000);

    for (int i = 0; i < folderPresets; ++i)
    {
        source.setCurrentProgram (i % 17);
        source.presetManager.saveUserPreset ("Preset " + juce::String (i).paddedLeft ('0', 3), "User", description);
    }
}

// Marks every preset file changed, as a new session of the host would find them after an edit.
void touchFolder()
{
    for (const auto& file : PresetManager::getUserPresetFiles())
        ::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), nullptr, 0);
}

void userPresetRestore (benchmark::State& state, Descriptions descriptions, Lookup lookup)
{
    fillFolder (descriptions);

    CaldrinAudioProcessor source;
    const auto chosen = PresetManager::getUserPresetFolder().getChildFile ("Preset 123.soniverapreset");

    if (! source.presetManager.loadUserPresetFile (chosen))
    {
        state.SkipWithError ("the preset did not load");
        return;
    }

    juce::MemoryBlock block;
    source.getStateInformation (block);

    if (lookup == Lookup::nameAlone)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        xml->removeAttribute ("userPresetFile");
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    }

    CaldrinAudioProcessor target;

    for (auto _ : state)
    {
        state.PauseTiming();
        touchFolder();
        target.presetManager.selectFactoryPreset (0);
        state.ResumeTiming();

        target.setStateInformation (block.getData(), (int) block.getSize());
    }

    if (target.presetManager.getUserPresetFile() != chosen)
        state.SkipWithError ("the restore did not find the preset's file");

    PresetManager::getUserPresetFolder().deleteRecursively();
}

// A real state whose parameter tree holds as many empty entries "<x/>" as fit in 1 MiB.
std::string stateOfManyEntries()
{
    CaldrinAudioProcessor source;
    juce::MemoryBlock block;
    source.getStateInformation (block);
    std::string text (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
    const auto at = text.find ("</CaldrinParameters>");
    const std::string entry ("<x/>");
    const auto entries = ((size_t) maxXmlDocumentBytes - text.size()) / entry.size();
    std::string inserted;
    inserted.reserve (entries * entry.size());

    for (size_t i = 0; i < entries; ++i)
        inserted += entry;

    return text.insert (at, inserted);
}

void stateJudging (benchmark::State& state)
{
    const auto text = stateOfManyEntries();
    const auto bytes = wrapInStateEnvelope (text);
    CaldrinAudioProcessor target;

    for (auto _ : state)
        target.setStateInformation (bytes.data(), (int) bytes.size());

    state.counters["entries"] = (double) ((text.size() - 2000) / 4);
}

void juceParse (benchmark::State& state)
{
    const auto text = juce::String::fromUTF8 (stateOfManyEntries().c_str());

    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (text));
}
} // namespace

BENCHMARK_CAPTURE (userPresetRestore, long/recordedFile, Descriptions::long20000Japanese, Lookup::recordedFile)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (userPresetRestore, long/nameAlone, Descriptions::long20000Japanese, Lookup::nameAlone)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (userPresetRestore, short/recordedFile, Descriptions::shortLine, Lookup::recordedFile)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (userPresetRestore, short/nameAlone, Descriptions::shortLine, Lookup::nameAlone)->Unit (benchmark::kMillisecond);
BENCHMARK (stateJudging)->Name ("stateJudging/manyEntries")->Unit (benchmark::kMillisecond);
BENCHMARK (juceParse)->Name ("juceParse/manyEntries")->Unit (benchmark::kMillisecond);
