/*
 * Fuzzes state restore and user preset loading. A seeded Mutator damages a small corpus of genuine
 * saved states and preset files, and each damaged input is handed to a long-lived processor. The
 * test compares that processor's parameter values and preset record before and after. A restore
 * must leave every parameter finite and in range, with the record either unchanged or in one of
 * the known restored forms, and the state written back must restore identically in a fresh
 * processor. A preset file load must either succeed with that file current or fail with nothing
 * changed. Each test also requires enough inputs to reach both outcomes.
 */
#include "engine/CaldrinAudioProcessor.h"
#include "engine/FactoryPresets.h"
#include "engine/ParameterLayout.h"
#include "engine/PresetManager.h"

#include "support/ProcessorState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Damaged copies of real states and preset files, made by a seeded generator so every run
// feeds the same inputs. Whatever arrives, the processor must stay consistent.
namespace
{
// Iteration counts for the two tests; the outcome checks at the end require more than a fiftieth
// of each.
constexpr int stateMutations = 2000;
constexpr int fileMutations = 3000;

// Wraps text in the binary layout the state reader is fed. The layout is a four-byte tag, then the
// text length as four little-endian bytes, then the text, then one zero byte. The eight-character
// prefix only reserves room that the following lines overwrite. The length excludes the trailing
// zero: 300 characters give bytes 0x2c, 0x01, 0, 0.
std::string envelope (const std::string& text)
{
    std::string bytes = "VC2!    " + text + '\0';
    bytes[0] = 0x56;
    bytes[1] = 0x43;
    bytes[2] = 0x32;
    bytes[3] = 0x21;

    for (size_t i = 0; i < 4; ++i)
        bytes[4 + i] = (char) ((text.size() >> (8 * i)) & 0xff);

    return bytes;
}

// Makes arbitrary bytes printable for failure messages. Printable ASCII other than backslash is
// kept, and every other byte becomes \x plus two hex digits, so a backslash itself appears as
// \x5c.
std::string escaped (const std::string& bytes)
{
    std::string text;

    for (const char byte : bytes)
    {
        const auto c = (unsigned char) byte;

        if (c >= 0x20 && c < 0x7f && c != '\\')
            text += (char) c;
        else
            text += "\\x" + juce::String::toHexString ((int) c).paddedLeft ('0', 2).toStdString();
    }

    return text;
}

class Mutator
{
public:
    explicit Mutator (std::vector<std::string> corpusToUse) : corpus (std::move (corpusToUse)) {}

    // Copies a random corpus entry and applies one to three edits to the copy; the corpus itself
    // is never changed.
    std::string next()
    {
        auto bytes = corpus[pick (corpus.size())];
        const int count = 1 + (int) pick (3);

        for (int i = 0; i < count; ++i)
            mutateOnce (bytes);

        return bytes;
    }

    // Uniform index in [0, n-1] from the member generator; n of zero returns 0 without drawing.
    // Every random choice goes through this generator, so the fixed seed replays the same input
    // sequence on every run.
    size_t pick (size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t> (0, n - 1) (rng); }

private:
    // Picks one of seven edits with equal chance; the default branch is reached only by the value
    // 6.
    void mutateOnce (std::string& bytes)
    {
        static const char* const tokens[] = { "<", ">", "/>", "</", "\"", "'", "&", "&amp;", "&#0;", "&#x110000;", "=",
                                              "<a>", "<!--", "-->", "<![CDATA[", "nan", "-", "1e999", "9999999999",
                                              "\xff", "\xc3", "\x80", "\xf4\x90\x80\x80", "\0", " ", "PARAM", "value" };

        switch (pick (7))
        {
            case 0: // flip a few bits
                if (! bytes.empty())
                    for (size_t n = 1 + pick (4); n > 0; --n)
                        bytes[pick (bytes.size())] ^= (char) (1u << pick (8));
                break;

            case 1: // insert random bytes or a token that means something to XML
            {
                // The position may equal the size, so insertion at the very end is possible.
                const auto at = pick (bytes.size() + 1);

                if (pick (2) == 0)
                {
                    const std::string token (tokens[pick (std::size (tokens))]);
                    // Built from a C string, the "\0" token comes out empty, so it is replaced by
                    // one real zero byte.
                    bytes.insert (at, token.empty() ? std::string (1, '\0') : token);
                }
                else
                {
                    std::string randomBytes;

                    for (size_t n = 1 + pick (8); n > 0; --n)
                        randomBytes += (char) pick (256);

                    bytes.insert (at, randomBytes);
                }
                break;
            }

            case 2: // delete a range
                if (! bytes.empty())
                {
                    const auto at = pick (bytes.size());
                    // Erases 1 to 64 bytes without running past the end: with 10 bytes and at = 7,
                    // at most 3 go.
                    bytes.erase (at, 1 + pick (juce::jmin<size_t> (64, bytes.size() - at)));
                }
                break;

            case 3: // truncate
                // Keeps a random prefix, which may be empty or the whole string.
                bytes.resize (pick (bytes.size() + 1));
                break;

            case 4: // splice the head of this one onto the tail of another
            {
                const auto& other = corpus[pick (corpus.size())];
                // The other entry may be the same source; either cut may fall at the end, giving a
                // whole head or an empty tail.
                bytes = bytes.substr (0, pick (bytes.size() + 1)) + other.substr (pick (other.size() + 1));
                break;
            }

            case 5: // duplicate a range
                if (! bytes.empty())
                {
                    const auto at = pick (bytes.size());
                    // Copies 1 to 200 bytes and reinserts them anywhere, including before their
                    // own position.
                    const auto piece = bytes.substr (at, 1 + pick (juce::jmin<size_t> (200, bytes.size() - at)));
                    bytes.insert (pick (bytes.size() + 1), piece);
                }
                break;

            default: // overwrite four bytes, often the envelope's length
                if (bytes.size() >= 8)
                {
                    // Two times in three it writes at offset 4, where envelope stores the length,
                    // so readers meet absurd lengths. Otherwise it writes at any offset that
                    // leaves room for four bytes.
                    const auto at = pick (3) == 0 ? pick (bytes.size() - 3) : 4;
                    const auto value = (juce::uint32) rng();

                    for (size_t i = 0; i < 4; ++i)
                        bytes[at + i] = (char) ((value >> (8 * i)) & 0xff);
                }
                break;
        }
    }

    std::vector<std::string> corpus;
    // A fixed seed, so every run produces the same mutations.
    std::mt19937 rng { 0x50e1ce };
};

// Snapshot of what the preset manager reports about the current preset, compared field by field.
struct Record
{
    int index;
    juce::String name, category, description;
    juce::File file;
    bool factory;

    bool operator== (const Record& other) const
    {
        return index == other.index && name == other.name && category == other.category
               && description == other.description && file == other.file && factory == other.factory;
    }
};

Record recordOf (const PresetManager& manager)
{
    return { manager.getFactoryPresetIndex(), manager.getPresetName(), manager.getCategory(),
             manager.getDescription(), manager.getUserPresetFile(), manager.isFactoryPreset() };
}

// Normalised values in parameter order, so two processors with the same layout compare element by
// element.
std::vector<float> normalisedValues (CaldrinAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

// Every parameter finite and inside its range.
void expectValuesInRange (CaldrinAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const float normalised = ranged->getValue();
        // The plain value is read back through the parameter tree, so the normalised and plain
        // views are both checked.
        const float plain = getPlainParameterValue (processor.parameters, ranged->paramID);
        const auto range = ranged->getNormalisableRange();

        EXPECT_TRUE (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f)
            << ranged->paramID << " normalised " << normalised;
        EXPECT_TRUE (std::isfinite (plain) && plain >= range.start && plain <= range.end)
            << ranged->paramID << " plain " << plain;
    }
}

// A restore makes current the factory preset at the saved index or, under another saved name, the
// user preset of that name: with its file where the folder holds one (only "Fuzz Base" ever does
// here), else under the name alone.
void expectRestoredRecordOrUnchanged (const Record& after, const Record& before)
{
    if (after == before)
        return;

    // Any changed record must point at a valid factory index, even when a user preset is current.
    ASSERT_TRUE (after.index >= 0 && after.index < (int) getFactoryPresets().size()) << after.index;
    const auto& preset = getFactoryPresets()[(size_t) after.index];

    if (after.factory)
    {
        EXPECT_EQ (after.name, preset.name);
        EXPECT_EQ (after.category, preset.category);
        EXPECT_EQ (after.description, preset.description);
        EXPECT_EQ (after.file, juce::File());
        return;
    }

    // A user record must differ in name from the factory preset at its index.
    EXPECT_NE (after.name, preset.name);

    if (after.file == juce::File())
    {
        EXPECT_EQ (after.category, "User");
        EXPECT_EQ (after.description, "User preset saved from Sonivera.");
    }
    else
    {
        EXPECT_EQ (after.name, "Fuzz Base");
        EXPECT_EQ (after.file, PresetManager::getUserPresetFileForName ("Fuzz Base"));
        EXPECT_EQ (after.category, "User");
        EXPECT_EQ (after.description, "Start point");
    }
}

// Builds four seeds: a fresh processor's state, and the state of an edited processor with a
// program, two parameters and an extra tree property set. The third seed is that edited tree's XML
// on one line inside an envelope. The last is a hand-written envelope whose preset name holds XML
// entities and non-ASCII bytes.
std::vector<std::string> makeStateCorpus()
{
    std::vector<std::string> corpus;

    CaldrinAudioProcessor fresh;
    corpus.push_back (stateOf (fresh));

    CaldrinAudioProcessor edited;
    edited.setCurrentProgram (13);
    setPlainParameterValue (edited.parameters, "filter.cutoff", 321.0f);
    setPlainParameterValue (edited.parameters, "ui.size", 125.0f);
    edited.parameters.state.setProperty ("soniveraTourSeen", true, nullptr);
    const auto xml = edited.parameters.copyState().createXml();
    corpus.push_back (stateOf (edited));
    corpus.push_back (envelope (xml->toString (juce::XmlElement::TextFormat().singleLine()).toStdString()));
    corpus.push_back (envelope ("<?xml version=\"1.0\"?> <SoniveraState version=\"1.0.0\" factoryPresetIndex=\"5\" "
                                "presetName=\"A &amp; &lt;B&gt; &quot;\xc3\x9c\xe9\x9f\xb3&quot;\"/>"));
    return corpus;
}

TEST (StateFuzz, MutatedStatesLeaveTheProcessorConsistent)
{
    const auto corpus = makeStateCorpus();
    Mutator mutator (corpus);
    CaldrinAudioProcessor target;
    int changedRecords = 0, unchangedRecords = 0;

    for (int iteration = 0; iteration < stateMutations; ++iteration)
    {
        // When rewrapped below, the first eight bytes and the last byte are dropped and rebuilt by
        // envelope, so the length field matches the damaged body again.
        auto bytes = mutator.next();

        // Half the time keep the envelope whole so the damage reaches the XML reader.
        if (mutator.pick (2) == 0 && bytes.size() > 9)
            bytes = envelope (bytes.substr (8, bytes.size() - 9));

        const auto recordBefore = recordOf (target.presetManager);
        target.setStateInformation (bytes.data(), (int) bytes.size());
        const auto recordAfter = recordOf (target.presetManager);

        expectValuesInRange (target);
        expectRestoredRecordOrUnchanged (recordAfter, recordBefore);
        // Counts both outcomes, for the coverage check after the loop.
        ++(recordAfter == recordBefore ? unchangedRecords : changedRecords);

        // Whatever was accepted is written back and restores the same way.
        if (iteration % 10 == 0)
        {
            CaldrinAudioProcessor copy;
            const auto state = stateOf (target);
            copy.setStateInformation (state.data(), (int) state.size());
            // The fresh copy must end with the same values and record, so restore and save agree
            // on whatever was accepted.
            EXPECT_EQ (normalisedValues (copy), normalisedValues (target)) << "written back: " << escaped (state);
            EXPECT_TRUE (recordOf (copy.presetManager) == recordOf (target.presetManager))
                << "written back: " << escaped (state);
        }

        // Stops at the first failing iteration, so the report names one input instead of repeating
        // failures.
        if (HasFailure())
        {
            ADD_FAILURE() << "iteration " << iteration << ", input: " << escaped (bytes);
            break;
        }

        // Now and then a user preset becomes current, so later inputs also meet that kind of record.
        if (iteration % 97 == 0)
            target.presetManager.saveUserPreset ("Fuzz Base", "User", "Start point");
    }

    // The mutations must reach both outcomes, or they test nothing.
    EXPECT_GT (changedRecords, stateMutations / 50);
    // Both counts must exceed 40, a fiftieth of the 2000 iterations.
    EXPECT_GT (unchangedRecords, stateMutations / 50);
    // The "Fuzz Base" preset was saved into the real user folder, so it is removed afterwards.
    PresetManager::getUserPresetFolder().deleteRecursively();
}

TEST (StateFuzz, MutatedPresetFilesLoadConsistentlyOrNotAtAll)
{
    // Starts from an empty user folder, so no earlier user preset affects the loads.
    PresetManager::getUserPresetFolder().deleteRecursively();

    CaldrinAudioProcessor writer;
    writer.setCurrentProgram (2);
    // Saving program 2 as a user preset gives a real file to use as the first corpus entry.
    ASSERT_TRUE (writer.presetManager.saveCurrentAsUserPreset());
    const auto savedText = writer.presetManager.getUserPresetFile().loadFileAsString().toStdString();

    // The hand-written entry uses CRLF line ends, one element with an unexpected name and one
    // parameter with no value.
    const std::vector<std::string> corpus {
        savedText,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SoniveraPreset presetName=\"Hand &amp; Made\" category=\"Keys\">"
        "<Parameters><Foo id=\"filter.cutoff\" value=\"700\"/><Parameter id=\"ui.theme\" value=\"1\"/>"
        "<Parameter id=\"osc1.octave\"/></Parameters></SoniveraPreset>\r\n",
    };

    Mutator mutator (corpus);
    CaldrinAudioProcessor reader;
    // Thousands of rewrites of one file cost more in disk waits than in the test itself, so the
    // file lives in memory where the system offers that.
    const juce::File memoryFolder ("/dev/shm");
    // Falls back to the user preset folder when no memory-backed folder exists; the random suffix
    // keeps separate runs apart.
    const auto folder = (memoryFolder.isDirectory() ? memoryFolder : PresetManager::getUserPresetFolder())
                            .getChildFile ("sonivera-fuzz-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Fuzzed.soniverapreset");
    int loaded = 0, rejected = 0;

    for (int iteration = 0; iteration < fileMutations; ++iteration)
    {
        const auto bytes = mutator.next();
        {
            // The stream closes at the end of this scope, flushing the bytes before the load reads
            // the file.
            std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
            out.write (bytes.data(), (std::streamsize) bytes.size());
            ASSERT_TRUE (out.good());
        }

        const auto recordBefore = recordOf (reader.presetManager);
        const auto valuesBefore = normalisedValues (reader);

        if (reader.presetManager.loadUserPresetFile (file))
        {
            ++loaded;
            const auto after = recordOf (reader.presetManager);
            EXPECT_EQ (after.file, file);
            EXPECT_FALSE (after.factory);
            // Loading a user file must leave the factory index as it was.
            EXPECT_EQ (after.index, recordBefore.index);
            expectValuesInRange (reader);
        }
        else
        {
            ++rejected;
            // A rejected file must leave both the record and every value exactly as before.
            EXPECT_TRUE (recordOf (reader.presetManager) == recordBefore);
            EXPECT_EQ (normalisedValues (reader), valuesBefore);
        }

        if (HasFailure())
        {
            ADD_FAILURE() << "iteration " << iteration << ", file: " << escaped (bytes);
            break;
        }

        // Every 89 iterations a factory program becomes current, cycling through programs 0 to 16,
        // so loads start from varied records.
        if (iteration % 89 == 0)
            reader.setCurrentProgram ((iteration / 89) % 17);
    }

    // Both counts must exceed 60, a fiftieth of the 3000 iterations.
    EXPECT_GT (loaded, fileMutations / 50);
    EXPECT_GT (rejected, fileMutations / 50);
    // Removes the scratch folder, then the user folder holding the preset saved by the writer.
    folder.deleteRecursively();
    PresetManager::getUserPresetFolder().deleteRecursively();
}
} // namespace
