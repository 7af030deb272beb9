// Cost of loading a document of exactly 1 MiB, the largest state or preset file accepted, as a
// state (CaldrinAudioProcessor::setStateInformation) and as a preset file
// (PresetManager::loadUserPresetFile). Each is a real document of ours with one addition:
//   distinctAttributes    as many attributes of distinct names as fit, on the root (refused);
//   repeatingAttributes   as many attributes as fit, on the root, cycling through 1,000 names (refused);
//   characterReferences   one attribute on the root whose value is character references (refused);
//   repeatedParameters    the same parameter entry as often as fits (loads).

#include "engine/CaldrinAudioProcessor.h"
#include "engine/ParameterLayout.h"
#include "engine/PresetManager.h"
#include "engine/SafeXmlParser.h"
#include "tests/support/StateEnvelope.h"

#include <benchmark/benchmark.h>

#include <functional>

#include <string>

namespace
{
enum class Addition
{
    distinctAttributes,
    repeatingAttributes,
    characterReferences,
    repeatedParameters
};

enum class Kind
{
    state,
    presetFile
};

constexpr size_t documentBytes = (size_t) maxXmlDocumentBytes;

// `document` with `piece (i)` for i = 0, 1, ... inserted at `at` while the whole stays within
// documentBytes, wrapped in `open` and `close`, then padded with blanks before the insertion to
// exactly documentBytes.
template <typename Piece>
std::string grownTo1MiB (const std::string& document, size_t at, const std::string& open, Piece piece,
                         const std::string& close)
{
    std::string insertion = open;

    for (int i = 0;; ++i)
    {
        const auto next = piece (i);

        if (document.size() + insertion.size() + next.size() + close.size() > documentBytes)
            break;

        insertion += next;
    }

    insertion += close;
    const auto blanks = std::string (documentBytes - document.size() - insertion.size(), ' ');
    return document.substr (0, at) + blanks + insertion + document.substr (at);
}

std::string makeDocument (Addition addition, Kind kind)
{
    CaldrinAudioProcessor source;
    source.setCurrentProgram (5);
    std::string document;

    if (kind == Kind::state)
    {
        juce::MemoryBlock block;
        source.getStateInformation (block);
        document.assign (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
    }
    else
    {
        document = source.presetManager.createPresetTree ("Bench", "User", "Benchmark.").createXml()->toString().toStdString();
    }

    const auto root = document.find ("<Sonivera");
    const auto afterRootName = document.find (' ', root);

    switch (addition)
    {
        case Addition::distinctAttributes:
            return grownTo1MiB (document, afterRootName, "", [] (int i) { return " a" + std::to_string (i) + "=\"\""; }, "");

        case Addition::repeatingAttributes:
            return grownTo1MiB (document, afterRootName, "", [] (int i) { return " a" + std::to_string (i % 1000) + "=\"\""; }, "");

        case Addition::characterReferences:
            return grownTo1MiB (document, afterRootName, " note=\"", [] (int) { return std::string ("&#233;"); }, "\"");

        case Addition::repeatedParameters:
        {
            const auto container = document.find (kind == Kind::state ? "<CaldrinParameters" : "<Parameters");
            const auto entry = std::string (kind == Kind::state ? "<PARAM" : "<Parameter") + " id=\"filter.cutoff\" value=\"500.0\"/>";
            return grownTo1MiB (document, document.find ('>', container) + 1, "", [&] (int) { return entry; }, "");
        }
    }

    return document;
}

void documentLoad (benchmark::State& state, Addition addition, Kind kind)
{
    const auto document = makeDocument (addition, kind);
    const bool loads = addition == Addition::repeatedParameters;

    if (document.size() != documentBytes)
    {
        state.SkipWithError ("the document is not 1 MiB");
        return;
    }

    CaldrinAudioProcessor target;
    std::function<bool()> load;
    const auto bytes = wrapInStateEnvelope (document);
    const auto file = PresetManager::getUserPresetFolder().getChildFile ("Bench.soniverapreset");

    if (kind == Kind::state)
    {
        // A state that loads makes program 5 current; one refused leaves program 0.
        load = [&]
        {
            target.setStateInformation (bytes.data(), (int) bytes.size());
            return target.getCurrentProgram() == 5;
        };
    }
    else
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (document.data(), document.size());
        load = [&] { return target.presetManager.loadUserPresetFile (file); };
    }

    if (load() != loads)
    {
        state.SkipWithError (loads ? "the document did not load" : "the document loaded");
        return;
    }

    for (auto _ : state)
        benchmark::DoNotOptimize (load());

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) documentBytes);
}
} // namespace

BENCHMARK_CAPTURE (documentLoad, state/distinctAttributes, Addition::distinctAttributes, Kind::state)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (documentLoad, state/repeatingAttributes, Addition::repeatingAttributes, Kind::state)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (documentLoad, state/characterReferences, Addition::characterReferences, Kind::state)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (documentLoad, state/repeatedParameters, Addition::repeatedParameters, Kind::state)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (documentLoad, presetFile/distinctAttributes, Addition::distinctAttributes, Kind::presetFile)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (documentLoad, presetFile/repeatingAttributes, Addition::repeatingAttributes, Kind::presetFile)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (documentLoad, presetFile/characterReferences, Addition::characterReferences, Kind::presetFile)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (documentLoad, presetFile/repeatedParameters, Addition::repeatedParameters, Kind::presetFile)->Unit (benchmark::kMillisecond);
