// Cost of loading a document of exactly 1 MiB, the largest state or preset file accepted, as a
// state (CaldrinAudioProcessor::setStateInformation) and as a preset file
// (PresetManager::loadUserPresetFile). Each is a real document of ours with one addition:
//   distinctAttributes    as many attributes of distinct names as fit, on the root (refused);
//   repeatingAttributes   as many attributes as fit, on the root, cycling through 1,000 names (refused);
//   costliestValue        one attribute on the root holding the text whose written form costs JUCE
//                         the most to read, as JUCE's writer writes it (loads);
//   valueAtTheLimit       one attribute on the root as costly as a value may be: bare ampersands,
//                         each followed by a letter (loads);
//   hostileValue          the same, as long as fits (refused);
//   repeatedParameters    the same parameter entry as often as fits (loads as a preset file; a
//                         state refuses parameters that could not be saved again beside a name).
// Then preset files with long texts in several scripts, as saveUserPreset writes them.

#include "engine/CaldrinAudioProcessor.h"
#include "engine/ParameterLayout.h"
#include "engine/PresetManager.h"
#include "engine/SafeXmlParser.h"
#include "tests/support/CycledText.h"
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
    costliestValue,
    valueAtTheLimit,
    hostileValue,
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

        case Addition::costliestValue:
        {
            // Plain letters for three tenths, then four letters before every character the writer
            // escapes up to six tenths, then one.
            const auto room = (int) documentBytes - (int) document.size() - 8;
            const auto letters = room * 3 / 10, fours = room * 3 / 10 / 8, ones = (room - letters - 8 * fours) / 5;
            juce::XmlElement element ("x");
            element.setAttribute ("note", juce::String::repeatedString ("a", letters) + juce::String::repeatedString ("aaaa<", fours)
                                              + juce::String::repeatedString ("a<", ones));
            const auto written = element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
            const auto value = written.substr (written.find ('"') + 1, written.rfind ('"') - written.find ('"') - 1);
            const auto insertion = " note=\"" + value + "\"";
            return document.substr (0, afterRootName) + std::string (documentBytes - document.size() - insertion.size(), ' ')
                 + insertion + document.substr (afterRootName);
        }

        case Addition::valueAtTheLimit:
        case Addition::hostileValue:
        {
            const auto withUnits = [&] (int units) { return document.substr (0, afterRootName) + " note=\"" + juce::String::repeatedString ("&#a", units).toStdString() + "\"" + document.substr (afterRootName); };
            int units = ((int) documentBytes - (int) document.size() - 8) / 3;

            if (addition == Addition::valueAtTheLimit)
            {
                int allowed = 0, refused = units + 1;

                while (refused - allowed > 1)
                {
                    const int middle = (allowed + refused) / 2;
                    const auto text = withUnits (middle);
                    (findReasonToRefuseXml (juce::String::fromUTF8 (text.data(), (int) text.size())).isEmpty() ? allowed : refused) = middle;
                }

                units = allowed;
            }

            const auto text = withUnits (units);
            return text.substr (0, afterRootName) + std::string (documentBytes - text.size(), ' ') + text.substr (afterRootName);
        }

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
    const bool loads = addition == Addition::costliestValue || addition == Addition::valueAtTheLimit
                    || (addition == Addition::repeatedParameters && kind == Kind::presetFile);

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
BENCHMARK_CAPTURE (documentLoad, state/costliestValue, Addition::costliestValue, Kind::state)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (documentLoad, state/valueAtTheLimit, Addition::valueAtTheLimit, Kind::state)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (documentLoad, state/hostileValue, Addition::hostileValue, Kind::state)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (documentLoad, state/repeatedParameters, Addition::repeatedParameters, Kind::state)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (documentLoad, presetFile/distinctAttributes, Addition::distinctAttributes, Kind::presetFile)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (documentLoad, presetFile/repeatingAttributes, Addition::repeatingAttributes, Kind::presetFile)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (documentLoad, presetFile/costliestValue, Addition::costliestValue, Kind::presetFile)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (documentLoad, presetFile/valueAtTheLimit, Addition::valueAtTheLimit, Kind::presetFile)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (documentLoad, presetFile/hostileValue, Addition::hostileValue, Kind::presetFile)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (documentLoad, presetFile/repeatedParameters, Addition::repeatedParameters, Kind::presetFile)->Unit (benchmark::kMillisecond);

// Preset files as users write them, saved by saveUserPreset: long descriptions in three scripts
// and a long name, each loaded back by loadUserPresetFile.
namespace
{
void savedPresetLoad (benchmark::State& state, const char* sample, int count, bool asName)
{
    CaldrinAudioProcessor source;
    source.setCurrentProgram (5);
    const auto text = cycledText (sample, count);

    if (! source.presetManager.saveUserPreset (asName ? text : "Bench", "User", asName ? "Bench." : text))
    {
        state.SkipWithError ("the preset was not saved");
        return;
    }

    const auto file = source.presetManager.getUserPresetFile();
    CaldrinAudioProcessor target;

    for (auto _ : state)
        benchmark::DoNotOptimize (target.presetManager.loadUserPresetFile (file));

    state.counters["fileBytes"] = (double) file.getSize();
    file.deleteFile();
}
} // namespace

BENCHMARK_CAPTURE (savedPresetLoad, japaneseDescription20000, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe8\xaa\xac\xe6\x98\x8e", 20000, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (savedPresetLoad, russianDescription20000, "\xd0\x9c\xd1\x8f\xd0\xb3\xd0\xba\xd0\xb8\xd0\xb9 \xd0\xb1\xd0\xb0\xd1\x81", 20000, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (savedPresetLoad, emojiDescription20000, "\xf0\x9f\x8e\xb9\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd \xe2\x9c\xa8", 20000, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (savedPresetLoad, cjkName3000, "\xe9\x9f\xb3\xe8\x89\xb2\xe5\x90\x88\xe6\x88\x90\xe5\x99\xa8", 3000, true)->Unit (benchmark::kMillisecond);
