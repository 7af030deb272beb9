// What opening a project costs the synth: restoring a state saved on a user preset, with the
// preset folder holding 200 presets, and judging a 1 MiB state of many entries.
//   userPresetRestore/<folder>/<lookup>: the state was saved on one of the folder's presets and
//     records its file, which is still there (recordedFile) or has been renamed since, so that the
//     preset is looked up by its name (renamedFile), in a folder of 200 presets with descriptions
//     of 20,000 Japanese characters or of one short line. Every file has changed since the
//     previous restore, so none is known yet.
//   stateJudging/entries1MiB: setStateInformation on a 1 MiB state whose parameter tree holds
//     261,000 empty foreign entries (refused: it could not be saved again), and entries190000, one
//     of 190,000 (taken in), each beside juceParse, JUCE's own parse of the same text.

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
    renamedFile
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
    auto chosen = PresetManager::getUserPresetFolder().getChildFile ("Preset 123.soniverapreset");

    if (! source.presetManager.loadUserPresetFile (chosen))
    {
        state.SkipWithError ("the preset did not load");
        return;
    }

    juce::MemoryBlock block;
    source.getStateInformation (block);

    if (lookup == Lookup::renamedFile)
    {
        const auto renamed = chosen.getSiblingFile ("Renamed.soniverapreset");
        chosen.moveFileTo (renamed);
        chosen = renamed;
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

// A real state whose parameter tree holds empty entries "<x/>": as many as fit in 1 MiB, or as
// many as a state may hold and still be saved again.
std::string stateOfManyEntries (bool fillingTheDocument)
{
    CaldrinAudioProcessor source;
    juce::MemoryBlock block;
    source.getStateInformation (block);
    std::string text (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
    const auto at = text.find ("</CaldrinParameters>");
    const std::string entry ("<x/>");
    const auto entries = fillingTheDocument ? ((size_t) maxXmlDocumentBytes - text.size()) / entry.size() : (size_t) 190000;
    std::string inserted;
    inserted.reserve (entries * entry.size());

    for (size_t i = 0; i < entries; ++i)
        inserted += entry;

    return text.insert (at, inserted);
}

void stateJudging (benchmark::State& state, bool fillingTheDocument)
{
    const auto text = stateOfManyEntries (fillingTheDocument);
    const auto bytes = wrapInStateEnvelope (text);
    CaldrinAudioProcessor target;
    target.setCurrentProgram (3);

    for (auto _ : state)
        target.setStateInformation (bytes.data(), (int) bytes.size());

    // The full document is refused; the other is taken in, program 0 and all.
    if ((target.getCurrentProgram() == 3) != fillingTheDocument)
        state.SkipWithError (fillingTheDocument ? "the state was taken in" : "the state was refused");

    state.counters["bytes"] = (double) text.size();
}

void juceParse (benchmark::State& state, bool fillingTheDocument)
{
    const auto text = juce::String::fromUTF8 (stateOfManyEntries (fillingTheDocument).c_str());

    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (text));
}
} // namespace

BENCHMARK_CAPTURE (userPresetRestore, long/recordedFile, Descriptions::long20000Japanese, Lookup::recordedFile)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (userPresetRestore, long/renamedFile, Descriptions::long20000Japanese, Lookup::renamedFile)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (userPresetRestore, short/recordedFile, Descriptions::shortLine, Lookup::recordedFile)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (userPresetRestore, short/renamedFile, Descriptions::shortLine, Lookup::renamedFile)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (stateJudging, entries1MiB, true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (juceParse, entries1MiB, true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (stateJudging, entries190000, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (juceParse, entries190000, false)->Unit (benchmark::kMillisecond);
