/*
 * Tests saving and restoring the processor's state. A saved block is an 8-byte header (a magic
 * number, then the text length as a little-endian 32-bit value), single-line XML text and a final
 * 0 byte. Its root carries the program index, the preset name and, for a user preset, its file
 * name, around the parameter tree element. Helpers capture every plain value plus the preset
 * record as a Snapshot, patch header fields, and read what the shared log file gained during a
 * call. Several tests write to and delete the user preset folder.
 */
#include "engine/CaldrinAudioProcessor.h"
#include "engine/DebugLog.h"
#include "engine/FactoryPresets.h"
#include "engine/ParameterLayout.h"
#include "engine/PresetManager.h"

#include "support/ProcessorState.h"
#include "support/StateEnvelope.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Reads four bytes at offset, low byte first; the caller must make sure they exist.
juce::uint32 readLittleEndian (const std::string& bytes, size_t offset)
{
    return juce::ByteOrder::littleEndianInt (bytes.data() + offset);
}

// Returns a copy with the four bytes at offset replaced, low byte first: 0x00000102 becomes 02 01
// 00 00.
std::string withLittleEndian (std::string bytes, size_t offset, juce::uint32 value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = (char) ((value >> (8 * i)) & 0xff);

    return bytes;
}


// The text starts after the 8-byte header and runs for the length field's count. substr stops at
// the end, so a length beyond the block yields only what is there.
std::string xmlTextOf (const std::string& block)
{
    return block.substr (8, readLittleEndian (block, 4));
}

std::string textOf (const juce::XmlElement& xml)
{
    return xml.toString (juce::XmlElement::TextFormat().singleLine()).toStdString();
}

// Host order, skipping any parameter without an id; snapshotOf relies on this order.
juce::StringArray allParameterIds (juce::AudioProcessor& processor)
{
    juce::StringArray ids;

    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->paramID);

    return ids;
}

// Everything a state restore may touch: the 36 plain values and the preset record.
struct Snapshot
{
    // Plain values in host order, paired with their ids for failure messages.
    std::vector<std::pair<juce::String, float>> values;
    int index = -1;
    juce::String name, category, description;
    juce::File file;
    bool factory = false;
};

Snapshot snapshotOf (CaldrinAudioProcessor& processor)
{
    Snapshot s;

    for (const auto& id : allParameterIds (processor))
        s.values.emplace_back (id, getPlainParameterValue (processor.parameters, id));

    const auto& manager = processor.presetManager;
    s.index = manager.getFactoryPresetIndex();
    s.name = manager.getPresetName();
    s.category = manager.getCategory();
    s.description = manager.getDescription();
    s.file = manager.getUserPresetFile();
    s.factory = manager.isFactoryPreset();
    return s;
}

// Compares position by position with exact float equality, so both snapshots must come from
// processors with the same parameter order.
void expectSameValues (const Snapshot& actual, const Snapshot& expected)
{
    ASSERT_EQ (actual.values.size(), expected.values.size());

    for (size_t i = 0; i < actual.values.size(); ++i)
        EXPECT_EQ (actual.values[i].second, expected.values[i].second) << actual.values[i].first;
}

void expectSameRecord (const Snapshot& actual, const Snapshot& expected)
{
    EXPECT_EQ (actual.index, expected.index);
    EXPECT_EQ (actual.name, expected.name);
    EXPECT_EQ (actual.category, expected.category);
    EXPECT_EQ (actual.description, expected.description);
    EXPECT_EQ (actual.file, expected.file);
    EXPECT_EQ (actual.factory, expected.factory);
}

// A factory record has no file and takes its name, category and description from the factory table
// at that index.
void expectFactoryRecord (const Snapshot& actual, int index)
{
    const auto& record = getFactoryPresets()[(size_t) index];
    EXPECT_EQ (actual.index, index);
    EXPECT_EQ (actual.name, record.name);
    EXPECT_EQ (actual.category, record.category);
    EXPECT_EQ (actual.description, record.description);
    EXPECT_EQ (actual.file, juce::File());
    EXPECT_TRUE (actual.factory);
}

// A processor away from every default: another program, edited values, interface settings moved.
void moveAwayFromDefaults (CaldrinAudioProcessor& processor, int program)
{
    // The program is set before the edits, so they are applied on top of its values.
    processor.setCurrentProgram (program);
    auto& tree = processor.parameters;
    setPlainParameterValue (tree, "filter.cutoff", 1234.5f);
    setPlainParameterValue (tree, "osc2.semitone", -7.0f);
    setPlainParameterValue (tree, "amp.release", 2.75f);
    // 5 is the last LFO division choice; hints are then turned off and the second theme chosen.
    setPlainParameterValue (tree, "lfo.division", 5.0f);
    setPlainParameterValue (tree, "ui.hints", 0.0f);
    setPlainParameterValue (tree, "ui.theme", 1.0f);
    setPlainParameterValue (tree, "ui.size", 115.0f);
}

juce::String readLogFrom (juce::int64 offset)
{
    // Returns an empty string when the log cannot be opened, which then fails any expectation of
    // logged lines.
    juce::FileInputStream in (getLogFile());

    if (! in.openedOk())
        return {};

    // Starting at the size taken before a call yields only what that call appended.
    in.setPosition (offset);
    return in.readEntireStreamAsString();
}

// The lines the log gained during a call must be exactly these "timestamp | message" lines.
void expectLoggedExactly (juce::int64 logOffset, const std::vector<std::string>& messages)
{
    const auto added = readLogFrom (logOffset).toStdString();
    std::string pattern;

    // Messages are regex fragments, so callers must escape their dots. Each line is a millisecond
    // timestamp, " | ", the message and CRLF.
    for (const auto& message : messages)
        pattern += R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \| )" + message + "\r\n";

    // regex_match must cover the whole added text, so any extra or missing line fails.
    EXPECT_TRUE (std::regex_match (added, std::regex (pattern))) << "log gained: [" << added << "]";
}

//==============================================================================
TEST (PluginState, NewProcessorWritesTheEnvelopeAndDocument)
{
    CaldrinAudioProcessor processor;

    // Old content must be replaced, not appended to.
    juce::MemoryBlock block (5000);
    // 0xab never appears in the saved text, so any byte left over from the old content shows up in
    // the text checks below.
    block.fillWith (0xab);
    processor.getStateInformation (block);
    const std::string bytes (static_cast<const char*> (block.getData()), block.getSize());

    ASSERT_GT (bytes.size(), 9u);
    EXPECT_EQ ((unsigned char) bytes[0], 0x56);
    EXPECT_EQ ((unsigned char) bytes[1], 0x43);
    EXPECT_EQ ((unsigned char) bytes[2], 0x32);
    EXPECT_EQ ((unsigned char) bytes[3], 0x21);
    // The length counts only the XML text. The block is 8 header bytes, the text and one trailing
    // 0 byte, hence size minus 9.
    EXPECT_EQ (readLittleEndian (bytes, 4), bytes.size() - 9);
    EXPECT_EQ (bytes.back(), '\0');

    const auto text = xmlTextOf (bytes);
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ('\r'), std::string::npos);
    EXPECT_EQ (text.find ('\xab'), std::string::npos);
    // rfind from position 0 can only match at the start, so this checks the exact opening of the
    // document.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
                           "<SoniveraState version=\"1.0.0\" factoryPresetIndex=\"0\" presetName=\"Init Patch\">"
                           "<CaldrinParameters>",
                           0),
               0u)
        << text;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "SoniveraState");
    // Exactly three attributes (version, index and name) and one child; a factory preset writes no
    // file attribute.
    EXPECT_EQ (xml->getNumAttributes(), 3);
    ASSERT_EQ (xml->getNumChildElements(), 1);

    const auto* parameters = xml->getChildElement (0);
    EXPECT_EQ (parameters->getTagName(), "CaldrinParameters");

    auto expectedIds = allParameterIds (processor);
    ASSERT_EQ (expectedIds.size(), 36);
    // All 36 parameters are written once each; ids are crossed off as they are seen.
    EXPECT_EQ (parameters->getNumChildElements(), 36);

    for (const auto* param : parameters->getChildIterator())
    {
        EXPECT_EQ (param->getTagName(), "PARAM");
        const auto id = param->getStringAttribute ("id");
        EXPECT_TRUE (expectedIds.contains (id)) << id;
        expectedIds.removeString (id);
        // Written values are plain, not normalised, and must read back to the exact float.
        EXPECT_EQ ((float) param->getDoubleAttribute ("value"), getPlainParameterValue (processor.parameters, id)) << id;
    }

    EXPECT_TRUE (expectedIds.isEmpty()) << "missing: " << expectedIds.joinIntoString (", ");
}

TEST (PluginState, RoundTripIntoANewProcessorGivesTheSameValuesRecordAndBytes)
{
    struct Scenario
    {
        const char* name;
        std::function<void (CaldrinAudioProcessor&)> prepare;
    };

    // Each scenario prepares the source differently. The target always starts on program 3 with
    // edits, so a restore that did nothing would fail.
    const Scenario scenarios[] = {
        { "fresh", [] (CaldrinAudioProcessor&) {} },
        { "edited on program 9", [] (CaldrinAudioProcessor& p) { moveAwayFromDefaults (p, 9); } },
        { "last program", [] (CaldrinAudioProcessor& p) { p.setCurrentProgram (16); } },
        { "every value at its maximum",
          [] (CaldrinAudioProcessor& p)
          {
              // Setting each normalised value to 1 puts every parameter at its maximum, away from
              // any program's values.
              p.setCurrentProgram (4);
              for (auto* parameter : p.getParameters())
                  parameter->setValueNotifyingHost (1.0f);
          } },
    };

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        CaldrinAudioProcessor source, target;
        scenario.prepare (source);
        moveAwayFromDefaults (target, 3);

        const auto state = stateOf (source);
        restore (target, state);

        const auto expected = snapshotOf (source);
        const auto actual = snapshotOf (target);
        expectSameValues (actual, expected);
        expectSameRecord (actual, expected);
        EXPECT_EQ (target.getCurrentProgram(), source.getCurrentProgram());
        // Saving the restored target must reproduce the source's block byte for byte.
        EXPECT_EQ (stateOf (target), state);
    }
}

TEST (PluginState, EditorPropertiesOnTheParameterTreeSurvive)
{
    CaldrinAudioProcessor source, target;
    // Properties on the parameter tree itself, not parameters, must travel with the state.
    source.parameters.state.setProperty ("soniveraTourSeen", true, nullptr);
    source.parameters.state.setProperty ("soniveraWelcomeVersion", "1.0.0", nullptr);

    restore (target, stateOf (source));

    EXPECT_EQ (target.parameters.state.getProperty ("soniveraTourSeen"), juce::var (true));
    EXPECT_EQ (target.parameters.state.getProperty ("soniveraWelcomeVersion").toString(), "1.0.0");

    // and they are written again by the restored processor
    const auto xml = juce::parseXML (juce::String (xmlTextOf (stateOf (target))));
    ASSERT_NE (xml, nullptr);
    // They are written as attributes of the parameter tree element.
    EXPECT_TRUE (xml->getChildByName ("CaldrinParameters")->getBoolAttribute ("soniveraTourSeen"));
}

TEST (PluginState, BareParameterStateRestoresValuesAndKeepsTheRecord)
{
    CaldrinAudioProcessor source, target;
    moveAwayFromDefaults (source, 12);
    target.setCurrentProgram (5);
    const auto recordBefore = snapshotOf (target);

    // Only the parameter tree, without the root element and its preset record, is then wrapped in
    // an envelope.
    const auto xml = source.parameters.copyState().createXml();
    ASSERT_NE (xml, nullptr);
    restore (target, wrapInStateEnvelope (textOf (*xml)));

    const auto actual = snapshotOf (target);
    expectSameValues (actual, snapshotOf (source));
    // Such a block carries no record, so the target keeps program 5's record while taking the
    // source's values.
    expectSameRecord (actual, recordBefore);
}

// A state saved on a user preset comes back under that preset's name, with its file where the
// folder still holds it, while the program hosts see stays the factory index it was saved with.
TEST (PluginState, StateSavedOnAUserPresetComesBackUnderItsName)
{
    // Clears the folder first, so a file left by an earlier run cannot be found by the lookup.
    PresetManager::getUserPresetFolder().deleteRecursively();
    CaldrinAudioProcessor source;
    source.setCurrentProgram (6);
    setPlainParameterValue (source.parameters, "filter.cutoff", 321.0f);
    setPlainParameterValue (source.parameters, "osc1.octave", 2.0f);
    ASSERT_TRUE (source.presetManager.saveUserPreset ("My Own Thing", "Mine", "Saved by a test."));
    const auto file = source.presetManager.getUserPresetFile();

    const auto state = stateOf (source);
    // The file is recorded by its bare name, after the program index and the preset name.
    EXPECT_NE (xmlTextOf (state).find ("factoryPresetIndex=\"6\" presetName=\"My Own Thing\" userPresetFile=\"My Own Thing.soniverapreset\">"),
               std::string::npos);

    {
        SCOPED_TRACE ("the file is there");
        CaldrinAudioProcessor target;
        moveAwayFromDefaults (target, 2);
        restore (target, state);

        const auto actual = snapshotOf (target);
        expectSameValues (actual, snapshotOf (source));
        expectSameRecord (actual, snapshotOf (source));
        EXPECT_EQ (actual.category, "Mine");
        EXPECT_EQ (actual.file, file);
        EXPECT_EQ (target.getCurrentProgram(), 6);
        EXPECT_EQ (stateOf (target), state);
    }

    {
        SCOPED_TRACE ("the file is gone");
        ASSERT_TRUE (file.deleteFile());
        CaldrinAudioProcessor target;
        restore (target, state);

        const auto actual = snapshotOf (target);
        expectSameValues (actual, snapshotOf (source));
        // With the file gone, the name is kept but category and description fall back to the
        // user-preset defaults, and no file is set.
        expectSameRecord (actual, { {}, 6, "My Own Thing", "User", "User preset saved from Sonivera.", juce::File(), false });
        // The next saved state keeps every other attribute but records an empty file name.
        EXPECT_EQ (xmlTextOf (stateOf (target)), std::regex_replace (xmlTextOf (state), std::regex (" userPresetFile=\"[^\"]*\""), " userPresetFile=\"\""));
    }

    PresetManager::getUserPresetFolder().deleteRecursively();
}

// Which preset a restored name finds: the file the state recorded while it still holds a preset of
// that name; else the one file whose preset (as a load would read it, up to its name) has that
// name; else, with several or none, the name alone. A recorded name is only ever a bare preset
// file name inside the folder.
TEST (PluginState, RestoredNameFindsTheFileHoldingThatPreset)
{
    const auto folder = PresetManager::getUserPresetFolder();
    // Builds a minimal preset file with the given root attributes and an empty parameter list.
    const auto presetFile = [] (const std::string& attributes)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SoniveraPreset" + attributes + "><Parameters/></SoniveraPreset>\r\n";
    };

    // Presets named "Twin" that differ only in category, so the category shows which file was
    // picked.
    const auto twin = [&] (const char* category) { return presetFile (" presetName=\"Twin\" category=\"" + std::string (category) + "\""); };

    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, std::string>> files;
        std::string savedName;
        const char* recorded = nullptr; // the file name the state records, if any
        // The defaults describe a record found by name alone: index 3, no file, and the default
        // user category and description.
        int index = 3;
        const char* expectedFile = nullptr; // none: the name alone
        const char* category = "User";
        const char* description = "User preset saved from Sonivera.";
    };

    const Case cases[] = {
        { "the file name differs from the name", { { "Pad 1.soniverapreset", presetFile (" presetName=\"Pad 1.5\" category=\"Pad\" description=\"Soft.\"") } },
          "Pad 1.5", nullptr, 3, "Pad 1.soniverapreset", "Pad", "Soft." },
        { "a file without a presetName goes by its file name", { { "My Pad.soniverapreset", presetFile ("") } },
          "My Pad", nullptr, 3, "My Pad.soniverapreset", "User", "User preset loaded from disk." },
        { "two files with that name and none recorded", { { "A copy.soniverapreset", twin ("A") }, { "Twin.soniverapreset", twin ("B") } },
          "Twin" },
        { "of two files with that name, the recorded one", { { "A copy.soniverapreset", twin ("A") }, { "Twin.soniverapreset", twin ("B") } },
          "Twin", "A copy.soniverapreset", 3, "A copy.soniverapreset", "A", "User preset loaded from disk." },
        { "the recorded file holds another preset", { { "A copy.soniverapreset", presetFile (" presetName=\"Other\"") }, { "Twin.soniverapreset", twin ("B") } },
          "Twin", "A copy.soniverapreset", 3, "Twin.soniverapreset", "B", "User preset loaded from disk." },
        { "the recorded file is gone", { { "Twin.soniverapreset", twin ("B") } },
          "Twin", "A copy.soniverapreset", 3, "Twin.soniverapreset", "B", "User preset loaded from disk." },
        { "the recorded file is gone and two others hold the name", { { "Twin 2.soniverapreset", twin ("A") }, { "Twin.soniverapreset", twin ("B") } },
          "Twin", "A copy.soniverapreset" },
        { "a recorded file under a factory preset's name", { { "Mine.soniverapreset", presetFile (" presetName=\"Gravity Bass\" category=\"Bass\"") } },
          "Gravity Bass", "Mine.soniverapreset", 5, "Mine.soniverapreset", "Bass", "User preset loaded from disk." },
        { "a file named so that holds another preset", { { "Lost.soniverapreset", presetFile (" presetName=\"Found\"") } }, "Lost" },
        { "a file that holds no preset beside the one with that name", { { "Broken.soniverapreset", "not a preset" },
                                                                         { "Other.soniverapreset", presetFile (" presetName=\"Broken\" category=\"Fixed\"") } },
          "Broken", nullptr, 3, "Other.soniverapreset", "Fixed", "User preset loaded from disk." },
        // A state whose user preset had no file names none: no file is looked up for it.
        { "a state that recorded no file", { { "Twin.soniverapreset", twin ("B") } }, "Twin", "" },
        { "the recorded file cannot be read now", { { "A copy.soniverapreset", "not a preset now" }, { "Twin.soniverapreset", twin ("B") } },
          "Twin", "A copy.soniverapreset" },
        // Files are read only as far as their names, so a file damaged after its name still names it.
        { "a file damaged after its name makes the name ambiguous", { { "Damaged.soniverapreset", "<SoniveraPreset presetName=\"Twin\" <<<" },
                                                                      { "Twin.soniverapreset", twin ("B") } },
          "Twin" },
        { "another factory preset's name", {}, "Gravity Bass", nullptr, 0 },
        { "an empty name", {}, "", nullptr, 16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from an empty folder holding only its own files.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());

        for (const auto& [fileName, content] : c.files)
            ASSERT_TRUE (folder.getChildFile (fileName).replaceWithData (content.data(), content.size()));

        CaldrinAudioProcessor source, target;
        moveAwayFromDefaults (source, 11);
        // The program 11 state is the template; only its index and name attributes are replaced
        // per case.
        const auto text = xmlTextOf (stateOf (source));
        const auto attributes = [&] (const char* fileName)
        {
            // The file attribute is written only when a file name is given, so nullptr means the
            // state recorded none and "" means it recorded an empty one.
            return "factoryPresetIndex=\"" + std::to_string (c.index) + "\" presetName=\"" + c.savedName + "\""
                   + (fileName != nullptr ? " userPresetFile=\"" + std::string (fileName) + "\"" : std::string());
        };
        const auto withName = [&] (const char* fileName)
        {
            return std::regex_replace (text, std::regex ("factoryPresetIndex=\"11\" presetName=\"[^\"]*\""), attributes (fileName));
        };
        // Fails if the pattern matched nothing, which would leave the program 11 state and test
        // nothing.
        ASSERT_NE (withName (c.recorded), text);

        restore (target, wrapInStateEnvelope (withName (c.recorded)));

        const auto file = c.expectedFile != nullptr ? folder.getChildFile (c.expectedFile) : juce::File();
        const auto actual = snapshotOf (target);
        expectSameValues (actual, snapshotOf (source));
        // Values always come from the document, whichever preset is found, and the record is never
        // a factory one.
        expectSameRecord (actual, { {}, c.index, juce::String (c.savedName), c.category, c.description, file, false });
        EXPECT_EQ (target.getCurrentProgram(), c.index);
        // The next state records the file that was found, or an empty file attribute when the name
        // stood alone.
        EXPECT_EQ (xmlTextOf (stateOf (target)), withName (c.expectedFile != nullptr ? c.expectedFile : ""));
    }

    folder.deleteRecursively();
}

//==============================================================================
// Damaged, hostile and unusual blocks. The target starts on program 7 with edited values, the
// source of the valid block on program 11 with other edits.
struct StateCase
{
    // refused means the record and values stay as before; restores means the factory record of
    // index and the source's values.
    enum class Outcome
    {
        refused, // record and values as before, and the log says why
        restores // the record of `index`, the source's values
    };

    std::string name;
    std::string bytes;
    Outcome outcome = Outcome::refused;
    int index = -1;
    std::vector<std::pair<juce::String, float>> overrides = {}; // values that differ from the outcome's
    juce::StringArray kept = {};                                // values the target keeps despite a restore
    std::string reason = {};                                    // the refusal the log gives
};

// Self-closing when there are no children, so a root without a parameter element can be built.
std::string soniveraState (const std::string& attributes, const std::string& children = {})
{
    const auto open = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <SoniveraState" + attributes;
    return children.empty() ? open + "/>" : open + ">" + children + "</SoniveraState>";
}

std::string repeat (const std::string& text, int times)
{
    std::string result;

    for (int i = 0; i < times; ++i)
        result += text;

    return result;
}

// The "CaldrinParameters" element of a state text, with some values replaced and entries added.
std::string parameterElement (const std::string& stateText,
                              std::initializer_list<std::pair<const char*, const char*>> newValues = {},
                              const std::string& extraEntries = {})
{
    // Both markers must be present in stateText.
    const auto begin = stateText.find ("<CaldrinParameters");
    const auto end = stateText.find ("</CaldrinParameters>");
    auto element = stateText.substr (begin, end - begin);

    for (const auto& [id, value] : newValues)
    {
        const auto prefix = std::string ("<PARAM id=\"") + id + "\" value=\"";
        const auto at = element.find (prefix);
        // A missing id fails the test and is skipped, so the other replacements still happen.
        EXPECT_NE (at, std::string::npos) << id;

        if (at == std::string::npos)
            continue;

        const auto valueStart = at + prefix.size();
        // Replaces the text between the value's opening quote and the next quote.
        element.replace (valueStart, element.find ('"', valueStart) - valueStart, value);
    }

    // Extra entries go after the existing parameters, inside the element.
    return element + extraEntries + "</CaldrinParameters>";
}

std::vector<StateCase> makeStateCases (const std::string& validState)
{
    using O = StateCase::Outcome;
    std::vector<StateCase> cases;
    const auto text = xmlTextOf (validState);

    // Refused cases carry no index and no value changes.
    auto refused = [&] (std::string name, std::string bytes, std::string reason)
    {
        cases.push_back ({ std::move (name), std::move (bytes), O::refused, -1, {}, {}, std::move (reason) });
    };
    // A "SoniveraState" with these attributes around the source's parameters.
    auto restoresAt = [&] (std::string name, std::string attributes, int index, const std::string& otherChildren = {})
    {
        // Other children come before the parameter element under the root.
        cases.push_back ({ std::move (name), wrapInStateEnvelope (soniveraState (attributes, otherChildren + parameterElement (text))),
                           O::restores, index });
    };

    const std::string index2 = " factoryPresetIndex=\"2\"";
    const std::string noParameters = "no CaldrinParameters";
    const std::string cutOff = "the document is cut off";

    // Reasons must match the logged refusal word for word.
    const std::string noBytes = "there are no bytes", headerOnly = "the block is no longer than its header";
    const std::string noMagic = "the block does not start with the XML envelope's magic number";
    const std::string badLength = "the envelope's length field is not positive", notUtf8 = "the text is not valid UTF-8";
    const std::string notXml = "the text is not XML";
    const std::string otherRoot = "its root element is neither SoniveraState nor CaldrinParameters";

    refused ("empty", {}, noBytes);
    // Just the 8-byte header, with no text behind it.
    refused ("header only", validState.substr (0, 8), headerOnly);
    refused ("a single character of text", wrapInStateEnvelope ("<"), notXml);
    // Changes only the magic number; the length and the text stay valid.
    refused ("wrong magic", withLittleEndian (validState, 0, 0x21324357), noMagic);
    refused ("length 0", withLittleEndian (validState, 4, 0), badLength);
    // The length is read as a signed 32-bit value. With the top bit set, as in 0xffffffff (-1), it
    // is negative and refused as not positive.
    refused ("length with the top bit set", withLittleEndian (validState, 4, 0x80000000u | (juce::uint32) text.size()), badLength);
    refused ("length -1", withLittleEndian (validState, 4, 0xffffffffu), badLength);
    // Half the length cuts the text the reader sees in two, so it is refused as not XML even
    // though all the bytes are present.
    refused ("length shorter than the text", withLittleEndian (validState, 4, (juce::uint32) text.size() / 2), notXml);
    refused ("XML cut inside a parameter", wrapInStateEnvelope (text.substr (0, text.size() / 2)), notXml);
    // Complete up to the last self-closing parameter, but without the closing tags.
    refused ("XML cut after a complete parameter", wrapInStateEnvelope (text.substr (0, text.rfind ("/>") + 2)), notXml);
    refused ("block cut in the middle", validState.substr (0, validState.size() / 2), notXml);
    refused ("text that is not XML", wrapInStateEnvelope ("this is not a saved state"), notXml);
    refused ("XML of another root", wrapInStateEnvelope ("<?xml version=\"1.0\"?> <Foo factoryPresetIndex=\"3\">" + parameterElement (text) + "</Foo>"), otherRoot);
    // The root name is matched case-sensitively.
    refused ("root type differs in case", wrapInStateEnvelope ("<soniveraState factoryPresetIndex=\"3\"/>"), otherRoot);
    refused ("invalid UTF-8 in an attribute", wrapInStateEnvelope (soniveraState (" factoryPresetIndex=\"3\" presetName=\"bad \xff byte\"")), notUtf8);
    refused ("lone continuation byte", wrapInStateEnvelope (soniveraState (" factoryPresetIndex=\"3\" presetName=\"\x80\"")), notUtf8);
    refused ("truncated multi-byte character at the end", wrapInStateEnvelope (soniveraState (" factoryPresetIndex=\"3\"") + "\xe3\x81"), notUtf8);
    // 65537 copies of a four-byte escape take 262148 bytes as written, four more than the 262144
    // allowed.
    refused ("a preset name over 256 KiB as written", wrapInStateEnvelope (soniveraState (" factoryPresetIndex=\"3\" presetName=\"" + repeat ("&lt;", 65537) + "\"", parameterElement (text))),
             "its preset name takes more than 262144 bytes");
    // The parameter element plus 63 levels makes 64, within the limit, but saving wraps it in the
    // root element, giving 65.
    refused ("a bare parameter state nested 64 levels, 65 once saved again",
             wrapInStateEnvelope (parameterElement (text, {}, repeat ("<a>", 63) + repeat ("</a>", 63))),
             "saved again, it could not be read back: its elements are nested deeper than 64 levels");
    // The root plus 64 levels of <a> is 65 levels, one beyond the limit.
    refused ("nested 65 levels", wrapInStateEnvelope (soniveraState (" factoryPresetIndex=\"3\"", repeat ("<a>", 64) + repeat ("</a>", 64))),
             "its elements are nested deeper than 64 levels");

    {
        // Entries too many to save again beside a name are refused before anything is copied: each
        // takes at least "<x/>" once written, the parameter tree "<CaldrinParameters/>", each of
        // its 36 parameters "<PARAM/>".
        const int entries = 200000;
        // Worked: 20 bytes for the tree element, 36 × 8 = 288 for the parameters and 4 × 200000 =
        // 800000 for the entries, 800308 in all, above 784884.
        const auto least = (int) std::string ("<CaldrinParameters/>").size() + 36 * (int) std::string ("<PARAM/>").size() + 4 * entries;
        refused ("200,000 empty entries", wrapInStateEnvelope (soniveraState (" factoryPresetIndex=\"3\"", parameterElement (text, {}, repeat ("<x/>", entries)))),
                 "its parameters would take at least " + std::to_string (least) + " bytes when saved again, more than the 784884 a state keeps for them");
    }

    // Whatever the document says, the preset record never changes without the values it names.
    refused ("SoniveraState without parameters", wrapInStateEnvelope (soniveraState (" version=\"1.0.0\" factoryPresetIndex=\"3\" presetName=\"Bogus\"")), noParameters);
    refused ("SoniveraState with other children only", wrapInStateEnvelope (soniveraState (" factoryPresetIndex=\"3\"", "<Parameters/><caldrinParameters/>")), noParameters);
    // These cuts are reported as a cut-off document rather than as text that is not XML.
    refused ("XML cut inside the root's start tag", wrapInStateEnvelope (text.substr (0, text.find (" presetName="))), cutOff);
    refused ("XML cut inside the closing tags", wrapInStateEnvelope (text.substr (0, text.size() - 3)), cutOff);
    refused ("XML cut inside a bare parameter state's closing tag",
             wrapInStateEnvelope (parameterElement (text).substr (0, parameterElement (text).size() - 1)), cutOff);

    // Within the limit, an envelope that claims more than is there, and bytes after it, all still restore.
    restoresAt ("nested 64 levels", " factoryPresetIndex=\"3\"", 3, repeat ("<a>", 63) + repeat ("</a>", 63));
    // 0x7fffffff claims far more text than the block holds, but the text present is complete, so
    // it restores at the source's program 11.
    cases.push_back ({ "length larger than the data", withLittleEndian (validState, 4, 0x7fffffff), O::restores, 11 });
    cases.push_back ({ "bytes after the block", validState + "garbage<>\xff", O::restores, 11 });

    // Index parsing: missing, negative, non-numeric or empty gives 0, and past the last program
    // gives 16. Leading blanks, a sign and trailing text are skipped ("  +12xyz" gives 12). A
    // fraction is cut (3.9 gives 3). Numbers beyond int clamp rather than wrap, so 4294967298
    // gives 16, not 2.
    restoresAt ("index missing", " version=\"1.0.0\"", 0);
    restoresAt ("index -4", " factoryPresetIndex=\"-4\"", 0);
    restoresAt ("index 99", " factoryPresetIndex=\"99\"", 16);
    restoresAt ("index 16", " factoryPresetIndex=\"16\"", 16);
    restoresAt ("index abc", " factoryPresetIndex=\"abc\"", 0);
    restoresAt ("index empty", " factoryPresetIndex=\"\"", 0);
    restoresAt ("index with blanks, sign and tail", " factoryPresetIndex=\"  +12xyz\"", 12);
    restoresAt ("index with a fraction", " factoryPresetIndex=\"3.9\"", 3);
    restoresAt ("index beyond int", " factoryPresetIndex=\"99999999999999999999999\"", 16);
    restoresAt ("index below int", " factoryPresetIndex=\"-99999999999999999999999\"", 0);
    restoresAt ("index 2^32 + 2 does not wrap", " factoryPresetIndex=\"4294967298\"", 16);

    // Out-of-range plain values clamp to the range ends: 1e30 to 20000, -7 to -2, theme 3 to 1,
    // size 0 to 85.
    cases.push_back ({ "values beyond the ranges",
                       wrapInStateEnvelope (soniveraState (index2, parameterElement (text, { { "filter.cutoff", "1e30" }, { "osc1.octave", "-7" },
                                                                                  { "ui.theme", "3" }, { "ui.size", "0" } }))),
                       O::restores, 2, { { "filter.cutoff", 20000.0f }, { "osc1.octave", -2.0f }, { "ui.theme", 1.0f }, { "ui.size", 85.0f } } });
    // 1e300 and 1e999 overflow float and clamp to the top; -1e300 and -inf clamp to the bottom.
    cases.push_back ({ "values beyond float",
                       wrapInStateEnvelope (soniveraState (index2, parameterElement (text, { { "filter.cutoff", "1e300" }, { "amp.release", "-1e300" },
                                                                                  { "osc2.fine", "1e999" }, { "noise.level", "-inf" } }))),
                       O::restores, 2, { { "filter.cutoff", 20000.0f }, { "amp.release", 0.001f }, { "osc2.fine", 100.0f }, { "noise.level", 0.0f } } });
    // NaN, whatever its sign or case, leaves the target's own value.
    cases.push_back ({ "nan keeps the value",
                       wrapInStateEnvelope (soniveraState (index2, parameterElement (text, { { "filter.cutoff", "nan" }, { "osc2.semitone", "-NaN" } }))),
                       O::restores, 2, {}, { "filter.cutoff", "osc2.semitone" } });
    // Text without a leading number reads as 0 and then clamps: "abc" gives cutoff's 20, and
    // "0x10" reads as 0, clamped to lfo.rate's 0.05.
    cases.push_back ({ "text values read as 0",
                       wrapInStateEnvelope (soniveraState (index2, parameterElement (text, { { "filter.cutoff", "abc" }, { "osc2.semitone", "" },
                                                                                  { "lfo.rate", "0x10" } }))),
                       O::restores, 2, { { "filter.cutoff", 20.0f }, { "osc2.semitone", 0.0f }, { "lfo.rate", 0.05f } } });
    // Ids are matched exactly; an entry with an unknown, empty, differently cased or missing id
    // changes nothing.
    cases.push_back ({ "unknown ids are ignored",
                       wrapInStateEnvelope (soniveraState (index2, parameterElement (text, {}, "<PARAM id=\"no.such.parameter\" value=\"5\"/><PARAM id=\"\" value=\"1\"/>"
                                                                                    "<PARAM id=\"FILTER.CUTOFF\" value=\"100\"/><PARAM value=\"3\"/>"))),
                       O::restores, 2 });
    // Only the parameter element's entries count; another element carrying the same id is ignored.
    cases.push_back ({ "parameters after another child",
                       wrapInStateEnvelope (soniveraState (" factoryPresetIndex=\"8\"", "<Other id=\"filter.cutoff\" value=\"99\"/>"
                                                                                  + parameterElement (text, { { "filter.cutoff", "640" } }))),
                       O::restores, 8, { { "filter.cutoff", 640.0f } } });

    return cases;
}

TEST (PluginState, DamagedAndUnusualBlocks)
{
    CaldrinAudioProcessor source;
    // The source's cutoff 4321 and semitone 5 differ from the target's own edits (1234.5 and -7),
    // so kept values can be told apart from restored ones.
    moveAwayFromDefaults (source, 11);
    setPlainParameterValue (source.parameters, "filter.cutoff", 4321.0f);
    setPlainParameterValue (source.parameters, "osc2.semitone", 5.0f);
    const auto validState = stateOf (source);
    const auto sourceSnapshot = snapshotOf (source);

    for (const auto& c : makeStateCases (validState))
    {
        SCOPED_TRACE (c.name);
        CaldrinAudioProcessor target;
        moveAwayFromDefaults (target, 7);
        const auto before = snapshotOf (target);
        // The log's size before the call marks where this restore's lines begin.
        const auto logOffset = getLogFile().getSize();

        restore (target, c.bytes);

        // Every restore first logs the size of the block it was handed.
        const auto bytesLine = "setStateInformation bytes=" + std::to_string (c.bytes.size());

        if (c.outcome == StateCase::Outcome::refused)
            expectLoggedExactly (logOffset, { bytesLine, "setStateInformation refused: " + juce::String (c.reason).replace (".", "\\.").toStdString() });
        else
            expectLoggedExactly (logOffset, { bytesLine });

        const auto after = snapshotOf (target);

        if (c.outcome != StateCase::Outcome::restores)
        {
            expectSameRecord (after, before);
            expectSameValues (after, before);
            continue;
        }

        expectFactoryRecord (after, c.index);
        // Starts from the source's values, puts back the target's own for kept ids and then
        // applies the case's overrides.
        auto expected = sourceSnapshot;

        for (size_t i = 0; i < expected.values.size(); ++i)
        {
            auto& [id, value] = expected.values[i];

            if (c.kept.contains (id))
                value = before.values[i].second;

            for (const auto& [overrideId, overrideValue] : c.overrides)
                if (id == overrideId)
                    value = overrideValue;
        }

        expectSameValues (after, expected);
    }
}

// A state saved again can grow: numbers written at full length, parameter entries JUCE's tree
// adds, a bare parameter state wrapped, characters the writer escapes. Whatever state is taken
// in, the state saved next must come back the same way, also at the largest size taken in; a
// state whose next saving could not is refused up front, with its reason.
TEST (PluginState, EveryStateTakenInComesBackFromTheStateSavedNext)
{
    CaldrinAudioProcessor source;
    moveAwayFromDefaults (source, 11);
    const auto text = xmlTextOf (stateOf (source));
    const auto parameters = parameterElement (text);
    const auto open = text.substr (0, text.find ("<CaldrinParameters"));

    // Inserts an attribute named property, holding padding, right after the element name and keeps
    // the rest of the element.
    const auto withPadding = [] (const std::string& element, const std::string& padding, const std::string& property = "pad")
    {
        return "<CaldrinParameters " + property + "=\"" + padding + "\"" + element.substr (std::string ("<CaldrinParameters").size());
    };

    struct Family
    {
        const char* name;
        std::function<std::string (int)> document; // grows with its argument
    };

    const Family families[] = {
        { "numbers written short",
          [&] (int n)
          {
              // Every value is shortened to "1", so the next save writes them at full length and
              // the state grows.
              const auto shortNumbers = std::regex_replace (parameters, std::regex ("value=\"[^\"]*\""), "value=\"1\"");
              return open + withPadding (shortNumbers, std::string ((size_t) n, 'x')) + "</SoniveraState>";
          } },
        { "parameter entries missing",
          [&] (int n) { return open + "<CaldrinParameters pad=\"" + std::string ((size_t) n, 'x') + "\"/></SoniveraState>"; } },
        { "a bare parameter state", [&] (int n) { return withPadding (parameters, std::string ((size_t) n, 'x')); } },
        { "characters the writer escapes", [&] (int n) { return open + withPadding (parameters, std::string ((size_t) n, '\t')) + "</SoniveraState>"; } },
        { "a preset name in plain UTF-8",
          [&] (int n)
          {
              // n copies of a two-byte UTF-8 sequence in the preset name.
              return std::regex_replace (text, std::regex ("presetName=\"[^\"]*\""), "presetName=\"" + repeat ("\xc3\xa9", n) + "\"");
          } },
        // Values JUCE's tree keeps as they are written: a number it reads as the parameter's own,
        // an entry it does not use, a property the editor does not touch.
        { "a parameter's value followed by characters the writer escapes",
          [&] (int n)
          {
              // Tabs follow filter.cutoff's number inside its value.
              const auto cutoff = std::regex_replace (parameters, std::regex ("(id=\"filter.cutoff\" value=\"[^\"]*)\""),
                                                      "$1" + std::string ((size_t) n, '\t') + "\"");
              return open + cutoff + "</SoniveraState>";
          } },
        { "a second entry of a parameter",
          [&] (int n)
          {
              // A second cutoff entry holding only tabs is placed before the parameter's real
              // entry.
              return open + "<CaldrinParameters><PARAM id=\"filter.cutoff\" value=\"" + std::string ((size_t) n, '\t') + "\"/>"
                     + parameters.substr (parameters.find ('>') + 1) + "</SoniveraState>";
          } },
        { "a first-run property",
          [&] (int n) { return open + withPadding (parameters, std::string ((size_t) n, '\t'), "soniveraTourSeen") + "</SoniveraState>"; } },
        { "entries of no parameter holding numbers beyond float",
          [&] (int n)
          {
              // Each entry is 28 bytes, so n/28 + 1 entries grow the document about one byte per
              // step of n; 1e39 lies beyond float.
              return open + "<CaldrinParameters>" + repeat ("<PARAM id=\"x\" value=\"1e39\"/>", n / 28 + 1)
                     + parameters.substr (parameters.find ('>') + 1) + "</SoniveraState>";
          } },
    };

    // A preset with the longest name a record may take, for after a restore.
    CaldrinAudioProcessor writer;
    // Each "a<" takes five bytes once "<" is escaped, so the written name takes at most
    // maxPresetNameBytes.
    const auto longestName = juce::String::repeatedString ("a<", (int) PresetManager::maxPresetNameBytes / 5);
    ASSERT_TRUE (writer.presetManager.saveUserPreset (longestName, "User", {}));
    const auto longestNameFile = writer.presetManager.getUserPresetFile();

    for (const auto& family : families)
    {
        SCOPED_TRACE (family.name);

        // A restore counts as taken in unless the log gained a refusal line during it.
        const auto takesIn = [&] (CaldrinAudioProcessor& target, const std::string& bytes)
        {
            const auto logOffset = getLogFile().getSize();
            restore (target, bytes);
            return ! readLogFrom (logOffset).contains ("setStateInformation refused");
        };

        // The largest document of the family that is taken in.
        int taken = 0, refused = 1024 * 1024;

        // Binary search keeping taken accepted and refused rejected, with 1 MiB assumed refused.
        // The first probe is 524288, and the search ends with refused = taken + 1.
        while (refused - taken > 1)
        {
            const int middle = (taken + refused) / 2;
            // A fresh processor for each probe, so one probe's restore cannot affect the next.
            CaldrinAudioProcessor probe;
            (takesIn (probe, wrapInStateEnvelope (family.document (middle))) ? taken : refused) = middle;
        }

        CaldrinAudioProcessor target;
        ASSERT_TRUE (takesIn (target, wrapInStateEnvelope (family.document (taken))));
        // A limit met below 40000 would refuse ordinary states.
        EXPECT_GT (taken, 40000) << "the limit is met far too early";

        const auto next = stateOf (target);
        CaldrinAudioProcessor copy;
        // The state saved after the largest accepted document must itself be accepted and save
        // again unchanged.
        ASSERT_TRUE (takesIn (copy, next)) << "the state saved next is refused; it holds " << next.size() << " bytes";
        expectSameValues (snapshotOf (copy), snapshotOf (target));
        expectSameRecord (snapshotOf (copy), snapshotOf (target));
        EXPECT_EQ (stateOf (copy), next);

        // The state keeps room for a preset of the longest name loaded later.
        ASSERT_TRUE (target.presetManager.loadUserPresetFile (longestNameFile));
        CaldrinAudioProcessor afterLoad;
        // Loading the longest name after the restore must still leave a state that is accepted.
        EXPECT_TRUE (takesIn (afterLoad, stateOf (target)));
        EXPECT_EQ (afterLoad.presetManager.getPresetName(), longestName);

        CaldrinAudioProcessor beyond;
        moveAwayFromDefaults (beyond, 7);
        const auto before = snapshotOf (beyond);
        // One more step of n must be refused, and the refused restore must leave the target's
        // values and record as they were.
        EXPECT_FALSE (takesIn (beyond, wrapInStateEnvelope (family.document (taken + 1))));
        expectSameValues (snapshotOf (beyond), before);
        expectSameRecord (snapshotOf (beyond), before);
    }

    // Removes the longest-name preset saved above.
    PresetManager::getUserPresetFolder().deleteRecursively();
}

// A damaged document may carry an attribute twice. Whatever the processor takes from it, the
// next saved state must hold the same, or a host's project changes sound on the next reload.
TEST (PluginState, NextStateHoldsWhatARestoreSet)
{
    CaldrinAudioProcessor source;
    const auto text = xmlTextOf (stateOf (source));
    const std::string entry = "<PARAM id=\"filter.resonance\" value=\"";
    const auto at = text.find (entry);
    ASSERT_NE (at, std::string::npos);
    // The resonance entry gets two value attributes, 0.5 then 0.9.
    const auto damaged = text.substr (0, at) + entry + "0.5\" value=\"0.9" + text.substr (at + entry.size());

    CaldrinAudioProcessor target, copy;
    restore (target, wrapInStateEnvelope (damaged));
    // Whichever value the target took, reloading its next state must give the same values.
    restore (copy, stateOf (target));

    expectSameValues (snapshotOf (copy), snapshotOf (target));
}

// Documents built to get past the nesting guard or to make the XML reader recurse without end.
// A failure here can be a stack overflow, so they run apart from the table above.
TEST (PluginState, HostileDocumentsChangeNothing)
{
    // Each of the first four puts 200 closing tags inside markup that holds no elements, then
    // nests 100 real levels, past the 64 allowed. The last defines an entity that expands to
    // itself.
    const std::pair<const char*, std::string> cases[] = {
        { "deep nesting hidden behind a comment",
          soniveraState (" factoryPresetIndex=\"3\"", "<!--" + repeat ("</x>", 200) + "-->" + repeat ("<a>", 100) + repeat ("</a>", 100)) },
        { "deep nesting hidden behind CDATA",
          soniveraState (" factoryPresetIndex=\"3\"", "<![CDATA[" + repeat ("</x>", 200) + "]]>" + repeat ("<a>", 100) + repeat ("</a>", 100)) },
        { "deep nesting hidden behind a processing instruction",
          soniveraState (" factoryPresetIndex=\"3\"", "<?pi " + repeat ("</x>", 200) + "?>" + repeat ("<a>", 100) + repeat ("</a>", 100)) },
        { "deep nesting hidden in a document type",
          "<?xml version=\"1.0\"?> <!DOCTYPE SoniveraState [" + repeat ("</x>", 200) + "]> <SoniveraState factoryPresetIndex=\"3\">"
              + repeat ("<a>", 100) + repeat ("</a>", 100) + "</SoniveraState>" },
        { "entity that refers to itself",
          "<?xml version=\"1.0\"?> <!DOCTYPE SoniveraState [<!ENTITY a \"&&a;\">]> <SoniveraState factoryPresetIndex=\"3\" presetName=\"&a;\"/>" },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        CaldrinAudioProcessor target;
        moveAwayFromDefaults (target, 7);
        const auto before = snapshotOf (target);

        // Each document must be refused without a crash and leave the record and values as they
        // were.
        restore (target, wrapInStateEnvelope (text));

        expectSameRecord (snapshotOf (target), before);
        expectSameValues (snapshotOf (target), before);
    }
}

// Every prefix of a real state, as a host's damaged project file or a broken transfer would hand
// it over: once with the length field as written, once with it corrected to what is there. Only a
// prefix that holds the whole XML text (the complete block, or the block without its final 0
// byte) may restore; every other one must leave values, index and name as they were.
TEST (PluginState, EveryPrefixOfARealStateRestoresFullyOrChangesNothing)
{
    CaldrinAudioProcessor source, target;
    moveAwayFromDefaults (source, 11);
    setPlainParameterValue (source.parameters, "filter.cutoff", 4321.0f);
    const auto state = stateOf (source);
    const auto restored = snapshotOf (source);
    const auto textLength = readLittleEndian (state, 4);
    // The length counts only the text, not the header or the trailing 0 byte.
    ASSERT_EQ (textLength, state.size() - 9);

    moveAwayFromDefaults (target, 7);
    const auto targetState = stateOf (target);
    const auto before = snapshotOf (target);
    std::vector<size_t> restoringPrefixes;

    // Every length from 0 to the whole block, inclusive.
    for (size_t length = 0; length <= state.size(); ++length)
    {
        std::vector<std::pair<const char*, std::string>> variants { { "as written", state.substr (0, length) } };

        // Once the header is there, a second variant rewrites the length to the number of bytes
        // actually after it.
        if (length >= 8)
            variants.emplace_back ("length corrected", withLittleEndian (state.substr (0, length), 4, (juce::uint32) (length - 8)));

        for (const auto& [variant, bytes] : variants)
        {
            SCOPED_TRACE (std::to_string (length) + " bytes, length field " + variant);
            restore (target, bytes);
            const auto after = snapshotOf (target);

            // Only the whole block and the block without its final 0 byte hold all textLength
            // bytes of text.
            if (length >= 8 + textLength)
            {
                expectSameValues (after, restored);
                expectSameRecord (after, restored);
                restoringPrefixes.push_back (length);
                // Resets the target to its own state, so the next prefix starts from the same
                // values.
                restore (target, targetState);
                continue;
            }

            expectSameValues (after, before);
            expectSameRecord (after, before);

            // Stops at the first failing prefix instead of reporting thousands.
            if (HasFailure())
                return;
        }
    }

    // Two variants each for the block without its final byte and for the whole block.
    EXPECT_EQ (restoringPrefixes, (std::vector<size_t> { state.size() - 1, state.size() - 1, state.size(), state.size() }));
}

TEST (PluginState, NullPointerIsLoggedAndIgnored)
{
    CaldrinAudioProcessor target;
    moveAwayFromDefaults (target, 7);
    const auto before = snapshotOf (target);
    const auto logOffset = getLogFile().getSize();

    // A null pointer with zero size must be logged and refused like an empty block.
    target.setStateInformation (nullptr, 0);

    expectLoggedExactly (logOffset, { "setStateInformation bytes=0", "setStateInformation refused: there are no bytes" });
    expectSameRecord (snapshotOf (target), before);
    expectSameValues (snapshotOf (target), before);
}
} // namespace
