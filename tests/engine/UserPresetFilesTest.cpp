/*
 * Tests user preset files end to end through PresetManager: saving factory and user presets,
 * naming files inside the preset folder, loading hand-written and damaged files, listing,
 * deleting, and failing cleanly. Each test starts with the preset folder removed by the fixture
 * and drives a processor's presetManager. It then checks files byte for byte, the debug-log lines
 * written after a recorded offset, and a Record snapshot of the manager's state. Parameter values
 * are compared as plain values in getParameters order. Some tests run the separate preset-writer
 * program, or change process limits, the environment or the working folder, restoring them when
 * their scope ends.
 */
#include "engine/CaldrinAudioProcessor.h"
#include "engine/DebugLog.h"
#include "engine/FactoryPresets.h"
#include "engine/ParameterLayout.h"
#include "engine/PresetManager.h"

#include "support/HangGuard.h"
#include "support/ProcessorState.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include <sys/stat.h>

#include <climits>
#include <csignal>
#include <functional>
#include <map>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#ifndef SONIVERA_PRESET_WRITER
 #error "SONIVERA_PRESET_WRITER must name the preset writer program (tests/presetproc)"
#endif

namespace
{
const juce::String untitledFileName { "Untitled Sonivera Patch.soniverapreset" };
// The description the record shows after saveCurrentAsUserPreset, and after a save whose
// description is blank once trimmed.
const juce::String savedDescription { "User preset saved from Sonivera." };
// The description the record shows for a loaded file that has no description attribute.
const juce::String loadedDescription { "User preset loaded from disk." };

juce::File presetFolder()
{
    return PresetManager::getUserPresetFolder();
}

juce::File configFolder()
{
    // Root of every file the tests may touch; ScopedConfigFolder shows the preset folder lies
    // below this variable's folder, so a child process sees the same place.
    return juce::File (juce::String::fromUTF8 (std::getenv ("XDG_CONFIG_HOME")));
}

// Linear search of the factory bank by exact name; returns -1 when the name is absent, which
// callers reject with ASSERT_GE.
int indexOfFactoryPreset (const juce::String& name)
{
    const auto& bank = getFactoryPresets();

    for (size_t i = 0; i < bank.size(); ++i)
        if (bank[i].name == name)
            return (int) i;

    return -1;
}

juce::StringArray listedFileNames()
{
    juce::StringArray names;

    // Keeps the order getUserPresetFiles returns, so comparing against this list also checks the
    // sorting.
    for (const auto& file : PresetManager::getUserPresetFiles())
        names.add (file.getFileName());

    return names;
}

std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    // Returns the raw bytes with no text decoding, so encodings and line endings can be compared
    // exactly.
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

void writeBytes (const juce::File& file, const std::string& bytes)
{
    // Creates the parent first, so paths such as Sub/Mine.soniverapreset or a folder's inside.txt
    // can be written; an ASSERT failure here ends only this helper, not the calling test.
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size())) << file.getFullPathName();
}

// The messages (without their timestamps) the debug log gained after `offset`.
juce::StringArray logMessagesSince (juce::int64 offset)
{
    // `offset` is the log's size taken before the action, so only lines written after it are read.
    juce::FileInputStream in (getLogFile());

    // A missing log gives an empty list, which the tests that expect one line then report as a
    // failure.
    if (! in.openedOk())
        return {};

    in.setPosition (offset);
    juce::StringArray messages;
    messages.addLines (in.readEntireStreamAsString());
    messages.removeEmptyStrings();

    // Each line is a timestamp, " | ", then the message; everything up to and including the first
    // separator is dropped.
    for (auto& message : messages)
        message = message.fromFirstOccurrenceOf (" | ", false, false);

    return messages;
}

// A refused load says so in one log line, with its reason and the file.
void expectOneLoadRefusalLogged (juce::int64 logOffset, const juce::File& file)
{
    const auto messages = logMessagesSince (logOffset);
    // Exactly one line, so neither silence nor a repeated or extra message passes.
    ASSERT_EQ (messages.size(), 1) << messages.joinIntoString ("\n");
    EXPECT_TRUE (messages[0].startsWith ("loadUserPresetFile refused: ")) << messages[0];
    EXPECT_TRUE (messages[0].endsWith (": " + file.getFullPathName())) << messages[0];
    // The message must be longer than the prefix, ": " and the path put together, so the reason
    // between them cannot be empty.
    EXPECT_GT (messages[0].length(), juce::String ("loadUserPresetFile refused: : " + file.getFullPathName()).length()) << "no reason";
}

std::vector<std::string> splitCrLf (const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;

    // Splits on CRLF only, so a bare LF stays inside its line; e.g. "a\r\nb\r\n" gives {"a", "b",
    // ""}.
    for (auto end = text.find ("\r\n"); end != std::string::npos; end = text.find ("\r\n", start))
    {
        lines.push_back (text.substr (start, end - start));
        start = end + 2;
    }

    // Text after the last CRLF; it is empty when the text ends in one, which is where the trailing
    // "" in expected layouts comes from.
    lines.push_back (text.substr (start));
    return lines;
}

// Every file below the config folder, so a save that lands anywhere else shows.
std::set<juce::String> filesUnderConfigFolder()
{
    std::set<juce::String> files;

    // Recursive, so files inside subfolders are included as well.
    for (const auto& file : configFolder().findChildFiles (juce::File::findFiles, true, "*"))
        files.insert (file.getFullPathName());

    return files;
}

struct Record
{
    // The factory preset index the manager keeps. The tests expect it to stay at the last program
    // set even while a user preset is loaded, e.g. 7 or 9.
    int index = -1;
    juce::String name, category, description;
    // Empty for a factory preset.
    juce::File file;
    bool factory = false;
};

Record recordOf (const PresetManager& manager)
{
    return { manager.getFactoryPresetIndex(), manager.getPresetName(), manager.getCategory(),
             manager.getDescription(), manager.getUserPresetFile(), manager.isFactoryPreset() };
}

void expectRecord (const Record& actual, const Record& expected)
{
    EXPECT_EQ (actual.index, expected.index);
    EXPECT_EQ (actual.name, expected.name);
    EXPECT_EQ (actual.category, expected.category);
    EXPECT_EQ (actual.description, expected.description);
    EXPECT_EQ (actual.file, expected.file);
    EXPECT_EQ (actual.factory, expected.factory);
}

Record factoryRecord (int index)
{
    // A factory record has no file and the factory flag set; its texts come straight from the
    // bank.
    const auto& preset = getFactoryPresets()[(size_t) index];
    return { index, preset.name, preset.category, preset.description, {}, true };
}

std::vector<std::pair<juce::String, float>> allValues (CaldrinAudioProcessor& processor)
{
    std::vector<std::pair<juce::String, float>> values;

    // Parameters without an ID are skipped. The order follows getParameters, which expectValues
    // relies on when it pairs entries by position.
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            values.emplace_back (withId->paramID, getPlainParameterValue (processor.parameters, withId->paramID));

    return values;
}

void expectValues (CaldrinAudioProcessor& processor, const std::vector<std::pair<juce::String, float>>& expected)
{
    const auto actual = allValues (processor);
    // Both lists come from the same layout, so equal sizes mean the entries line up.
    ASSERT_EQ (actual.size(), expected.size());

    // Exact float equality: a load must reproduce every value exactly.
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ (actual[i].second, expected[i].second) << actual[i].first;
}

std::vector<std::pair<juce::String, float>> withOverrides (std::vector<std::pair<juce::String, float>> values,
                                                           const std::vector<std::pair<juce::String, float>>& overrides)
{
    // Each override whose id matches replaces the value. Override ids missing from `values` are
    // ignored, and for a repeated id the last override wins.
    for (auto& [id, value] : values)
        for (const auto& [overrideId, overrideValue] : overrides)
            if (id == overrideId)
                value = overrideValue;

    return values;
}

std::string repeat (const std::string& text, size_t times)
{
    std::string result;
    result.reserve (text.size() * times);

    for (size_t i = 0; i < times; ++i)
        result += text;

    return result;
}

// A hand-written preset document.
std::string presetText (const std::string& rootAttributes, const std::string& parameterEntries)
{
    // The root always carries plugin and version attributes. `rootAttributes` must begin with a
    // space, and `parameterEntries` go in unescaped, so tests can write malformed content on
    // purpose.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<SoniveraPreset plugin=\"Orvel Sonivera\" version=\"1.0.0\""
           + rootAttributes + ">\r\n  <Parameters>\r\n" + parameterEntries + "  </Parameters>\r\n</SoniveraPreset>\r\n";
}

std::string parameterEntry (const std::string& id, const std::string& value)
{
    // `value` is not escaped, which lets the damaged-value cases write "nan", "" or "12.5xyz" as
    // they are.
    return "    <Parameter id=\"" + id + "\" value=\"" + value + "\"/>\r\n";
}

class UserPresetFiles : public ::testing::Test
{
protected:
    // The preset folder is removed before and after every test, so listings and file names start
    // from nothing.
    void SetUp() override { presetFolder().deleteRecursively(); }
    void TearDown() override { presetFolder().deleteRecursively(); }

    // Program 7 with edited values, so that both a load and a failed one show.
    static void moveAwayFromDefaults (CaldrinAudioProcessor& p)
    {
        // Program 7 sets the record index the load tests expect; the edits make visible any value
        // a load changes or wrongly keeps.
        p.setCurrentProgram (7);
        setPlainParameterValue (p.parameters, "filter.cutoff", 1234.5f);
        setPlainParameterValue (p.parameters, "osc2.semitone", -7.0f);
        setPlainParameterValue (p.parameters, "osc1.level", 0.333f);
        // ui.theme is an interface parameter. Saved presets leave it out, so after loading such a
        // preset it keeps this value.
        setPlainParameterValue (p.parameters, "ui.theme", 1.0f);
    }

    CaldrinAudioProcessor processor;
    // Bound after `processor` is built, since members are initialised in declaration order.
    PresetManager& manager = processor.presetManager;
};

//==============================================================================
TEST_F (UserPresetFiles, SavedFactoryPresetHasTheDocumentedTextLayout)
{
    const int gravity = indexOfFactoryPreset ("Gravity Bass");
    ASSERT_GE (gravity, 0);
    processor.setCurrentProgram (gravity);

    // Saving while on a factory preset must create a new file named after it with " User"
    // appended.
    ASSERT_TRUE (manager.saveCurrentAsUserPreset());

    const auto file = presetFolder().getChildFile ("Gravity Bass User.soniverapreset");
    // The record turns into a user preset in category User while keeping the factory preset's
    // index.
    expectRecord (recordOf (manager), { gravity, "Gravity Bass User", "User", savedDescription, file, false });
    ASSERT_TRUE (file.existsAsFile());

    const auto bytes = readBytes (file);
    // rfind at position 0 tests the prefix: the file starts with the declaration, so no byte-order
    // mark comes before it.
    EXPECT_EQ (bytes.rfind ("<?xml", 0), 0u) << "no byte-order mark";
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (bytes.data(), (int) bytes.size()));

    // Every LF must follow a CR and every CR must precede an LF, so the file uses CRLF throughout.
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] == '\n')
        {
            EXPECT_TRUE (i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
        }

        if (bytes[i] == '\r')
        {
            EXPECT_TRUE (i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at " << i;
        }
    }

    // The root start tag spans two lines, and the blank line after the declaration is part of the
    // expected layout.
    std::vector<std::string> expected {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "",
        "<SoniveraPreset plugin=\"Orvel Sonivera\" version=\"1.0.0\" presetName=\"Gravity Bass User\"",
        // 15 blanks, then the attribute's own: the names line up under the first one.
        "                category=\"User\" author=\"User\" description=\"User preset saved from Sonivera.\">",
        "  <Parameters>",
    };

    // One line per sound parameter, in getSoundParameterIds order, each value formatted the way
    // juce::var formats a double; interface parameters do not appear.
    for (const auto& id : getSoundParameterIds())
        expected.push_back ("    <Parameter id=\"" + id.toStdString() + "\" value=\""
                            + juce::var ((double) getPlainParameterValue (processor.parameters, id)).toString().toStdString()
                            + "\"/>");

    // The final "" is what splitCrLf returns after the last CRLF.
    expected.insert (expected.end(), { "  </Parameters>", "</SoniveraPreset>", "" });
    EXPECT_EQ (splitCrLf (bytes), expected);

    // Whole numbers carry one decimal place.
    for (const char* line : { "    <Parameter id=\"osc1.wave\" value=\"3.0\"/>", "    <Parameter id=\"osc1.octave\" value=\"-1.0\"/>",
                              "    <Parameter id=\"osc2.on\" value=\"1.0\"/>", "    <Parameter id=\"voice.mode\" value=\"1.0\"/>" })
        EXPECT_NE (bytes.find (std::string (line) + "\r\n"), std::string::npos) << line;

    // Now a user preset: saving again overwrites the same file under the same name.
    setPlainParameterValue (processor.parameters, "filter.cutoff", 500.0f);
    // The record now points at the saved file, so this save must go back into it rather than
    // create a numbered name.
    ASSERT_TRUE (manager.saveCurrentAsUserPreset());
    EXPECT_EQ (manager.getUserPresetFile(), file);
    EXPECT_EQ (manager.getPresetName(), "Gravity Bass User");
    // One entry in the folder: no second preset and no leftover temporary file.
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);
    // The new cutoff is written with its decimal place, as 500.0.
    EXPECT_NE (readBytes (file).find ("<Parameter id=\"filter.cutoff\" value=\"500.0\"/>"), std::string::npos);
}

// A factory preset saved twice with different sounds keeps both: the second save takes the next
// free name instead of replacing the first. Names already taken by anything, even a folder or a
// link to nowhere, are skipped and left as they are.
TEST_F (UserPresetFiles, SavingAFactoryPresetAgainNeverReplacesTheEarlierSave)
{
    const int gravity = indexOfFactoryPreset ("Gravity Bass");
    ASSERT_GE (gravity, 0);

    // Each save restarts from the factory program, so the manager is on a factory preset every
    // time and must pick a fresh name.
    const auto saveTweaked = [&] (float cutoff)
    {
        processor.setCurrentProgram (gravity);
        setPlainParameterValue (processor.parameters, "filter.cutoff", cutoff);
        return manager.saveCurrentAsUserPreset();
    };

    const auto fileNamed = [] (const juce::String& name) { return presetFolder().getChildFile (name + ".soniverapreset"); };
    // Reads a file back through a separate processor, so the check does not depend on the saving
    // manager's state.
    const auto cutoffIn = [] (const juce::File& file)
    {
        CaldrinAudioProcessor reader;
        EXPECT_TRUE (reader.presetManager.loadUserPresetFile (file)) << file.getFileName();
        return getPlainParameterValue (reader.parameters, "filter.cutoff");
    };

    ASSERT_TRUE (saveTweaked (1486.82f));
    const auto first = fileNamed ("Gravity Bass User");
    const auto firstBytes = readBytes (first);
    const float firstCutoff = cutoffIn (first);

    // The second save must take the "... User 2" name while the first file's bytes stay as they
    // were.
    ASSERT_TRUE (saveTweaked (106.97f));
    const auto second = fileNamed ("Gravity Bass User 2");
    EXPECT_EQ (readBytes (first), firstBytes);
    expectRecord (recordOf (manager), { gravity, "Gravity Bass User 2", "User", savedDescription, second, false });
    // Compared with the value the parameter actually holds rather than the literal 106.97.
    EXPECT_EQ (cutoffIn (second), getPlainParameterValue (processor.parameters, "filter.cutoff"));
    EXPECT_NE (cutoffIn (second), firstCutoff);

    // A folder at "... User 3" and a link to a missing target at "... User 4" occupy those names
    // without being preset files.
    const auto folder = fileNamed ("Gravity Bass User 3");
    ASSERT_TRUE (folder.createDirectory());
    const auto link = fileNamed ("Gravity Bass User 4");
    ASSERT_EQ (::symlink ("nowhere", link.getFullPathName().toRawUTF8()), 0);
    const auto secondBytes = readBytes (second);

    // Both occupied names must be skipped, so the third save lands on "... User 5" and leaves the
    // folder and the link in place.
    ASSERT_TRUE (saveTweaked (640.0f));
    const auto fifth = fileNamed ("Gravity Bass User 5");
    expectRecord (recordOf (manager), { gravity, "Gravity Bass User 5", "User", savedDescription, fifth, false });
    EXPECT_EQ (readBytes (first), firstBytes);
    EXPECT_EQ (readBytes (second), secondBytes);
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_FALSE (link.exists());
    // Only regular preset files are listed. "User 2" and "User 5" sort before "User." because a
    // space sorts before a dot.
    EXPECT_EQ (listedFileNames(), juce::StringArray ({ "Gravity Bass User 2.soniverapreset", "Gravity Bass User 5.soniverapreset",
                                                       "Gravity Bass User.soniverapreset" }));
}

// A user preset is saved back into the file it came from, whatever that file is called, under its
// own name and texts; no second file appears.
TEST_F (UserPresetFiles, SavingAUserPresetUpdatesTheFileItCameFrom)
{
    // The file name deliberately has nothing in common with the preset name inside it.
    const auto file = presetFolder().getChildFile ("my lead (final).soniverapreset");
    writeBytes (file, presetText (" presetName=\"AC/DC Lead \xc2\xbd\" category=\"Lead\" author=\"Me\" description=\"Mine, by hand.\"",
                                  parameterEntry ("filter.cutoff", "800") + parameterEntry ("osc1.wave", "2")));
    // The file this preset's name maps to once characters unusable in file names are dropped; it
    // must not appear while the original file still holds this preset.
    const auto untouched = presetFolder().getChildFile ("ACDC Lead \xc2\xbd.soniverapreset");

    // Program 9 becomes the record's factory index, and loading a user preset leaves that index
    // unchanged.
    processor.setCurrentProgram (9);
    ASSERT_TRUE (manager.loadUserPresetFile (file));
    setPlainParameterValue (processor.parameters, "filter.cutoff", 2500.0f);

    ASSERT_TRUE (manager.saveCurrentAsUserPreset());

    const auto name = juce::String::fromUTF8 ("AC/DC Lead \xc2\xbd");
    expectRecord (recordOf (manager), { 9, name, "Lead", "Mine, by hand.", file, false });
    EXPECT_EQ (listedFileNames(), juce::StringArray { file.getFileName() });
    EXPECT_FALSE (untouched.exists());

    CaldrinAudioProcessor reader;
    ASSERT_TRUE (reader.presetManager.loadUserPresetFile (file));
    // A fresh processor reports index 0, its starting program, together with the same texts.
    expectRecord (recordOf (reader.presetManager), { 0, name, "Lead", "Mine, by hand.", file, false });
    EXPECT_EQ (getPlainParameterValue (reader.parameters, "filter.cutoff"), 2500.0f);
    EXPECT_EQ (getPlainParameterValue (reader.parameters, "osc1.wave"), getPlainParameterValue (processor.parameters, "osc1.wave"));

    // Another program has put a different preset in the file's place meanwhile: that one stays,
    // and this one becomes a file of its own.
    writeBytes (file, presetText (" presetName=\"Someone Else\"", ""));
    // Captured so the test can show that the save leaves these bytes alone.
    const auto theirs = readBytes (file);
    ASSERT_TRUE (manager.saveCurrentAsUserPreset());
    EXPECT_EQ (readBytes (file), theirs);
    // The save goes to the name-derived file instead, and the record follows it there.
    expectRecord (recordOf (manager), { 9, name, "Lead", "Mine, by hand.", untouched, false });
    // Sorted without regard to case: the name-derived file begins with 'A' and so precedes "my
    // lead".
    EXPECT_EQ (listedFileNames(), juce::StringArray (juce::String (untouched.getFileName()), file.getFileName()));
}

//==============================================================================
// A save writes only over the preset the user is on. Each case puts files in place and brings a
// processor onto a preset, as a user or a host would; the save must land in `savedFile`, and every
// other file below the config folder must keep its bytes. Where the current file is not known to
// hold this preset, the log says why it was kept.
namespace saving
{
// The state with its recorded file name replaced (or removed, for null).
std::string withRecordedFile (const std::string& state, const char* fileName)
{
    // Decodes the state bytes to XML; the recorded file is the root's userPresetFile attribute.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.data(), (int) state.size());
    EXPECT_NE (xml, nullptr);

    // A null name removes the attribute, as in a session that recorded no file.
    if (fileName != nullptr)
        xml->setAttribute ("userPresetFile", juce::String::fromUTF8 (fileName));
    else
        xml->removeAttribute ("userPresetFile");

    juce::MemoryBlock block;
    // Re-encoded in the processor's binary state format, ready for restore.
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

// "Gravity Bass" saved as a user preset, and a copy of that file under another file name: the
// preset name inside stays "Gravity Bass User".
void gravityFileAndCopy()
{
    CaldrinAudioProcessor maker;
    // Edits the cutoff so the saved preset differs from the factory one; the save names its file
    // from the factory preset's name.
    maker.setCurrentProgram (indexOfFactoryPreset ("Gravity Bass"));
    setPlainParameterValue (maker.parameters, "filter.cutoff", 1486.82f);
    ASSERT_TRUE (maker.presetManager.saveCurrentAsUserPreset());
    // The copy keeps the preset name inside it, so two files in the folder now hold the same name.
    ASSERT_TRUE (maker.presetManager.getUserPresetFile().copyFileTo (presetFolder().getChildFile ("My Variant.soniverapreset")));
}

// A session saved on the copy, with its own edit.
std::string sessionOnTheCopy()
{
    CaldrinAudioProcessor source;
    // The session's state records the copy's file name, and osc1.level 0.25 is an edit of its own.
    EXPECT_TRUE (source.presetManager.loadUserPresetFile (presetFolder().getChildFile ("My Variant.soniverapreset")));
    setPlainParameterValue (source.parameters, "osc1.level", 0.25f);
    return stateOf (source);
}

// A user preset "Mine" with its own category and description, shared by several cases.
const juce::String mineText = presetText (" presetName=\"Mine\" category=\"Lead\" description=\"By hand.\"", parameterEntry ("filter.cutoff", "800"));

// The user is on "Mine", loaded from its own file; then something else takes that file's place.
void onMineThen (CaldrinAudioProcessor& processor, const std::function<void (const juce::File&)>& replace)
{
    const auto file = presetFolder().getChildFile ("Mine.soniverapreset");
    writeBytes (file, mineText.toStdString());
    // Loads first, so the record points at Mine.soniverapreset; `replace` then changes what is at
    // that path.
    ASSERT_TRUE (processor.presetManager.loadUserPresetFile (file));
    replace (file);
}

// A session on "Mine" whose recorded file name is `recorded`; files holding "Mine" lie outside the
// folder, one more in a folder of its own inside it and one under another extension, none in it.
void sessionNamingOutside (CaldrinAudioProcessor& processor, const char* recorded)
{
    // Places the same text outside the preset folder (in its parent), in a subfolder, under
    // another extension, and as "~Mine" in the parent.
    const auto outside = presetFolder().getParentDirectory().getChildFile ("Mine.soniverapreset");
    writeBytes (outside, mineText.toStdString());
    writeBytes (presetFolder().getChildFile ("Sub").getChildFile ("Mine.soniverapreset"), mineText.toStdString());
    writeBytes (presetFolder().getChildFile ("Mine.txt"), mineText.toStdString());

    // JUCE reads a name that starts with '~' as a path of its own, relative to the working folder.
    presetFolder().getParentDirectory().setAsCurrentWorkingDirectory();
    // Built from the full path string, so the '~' is written literally into the parent folder
    // rather than read as a path of its own.
    writeBytes (juce::File (presetFolder().getParentDirectory().getFullPathName() + "/~Mine.soniverapreset"), mineText.toStdString());

    CaldrinAudioProcessor source;
    // Loading the outside file gives a state for "Mine" whose file lies outside the folder.
    EXPECT_TRUE (source.presetManager.loadUserPresetFile (outside));
    // "<outside>" is replaced by the outside file's full path; every other recorded value is used
    // as given.
    const auto recordedName = juce::String (recorded).replace ("<outside>", outside.getFullPathName());
    restore (processor, withRecordedFile (stateOf (source), recordedName.toRawUTF8()));
    // After the restore the name is known but no file is accepted, which every recorded-name case
    // depends on.
    ASSERT_EQ (processor.presetManager.getPresetName(), "Mine");
    ASSERT_EQ (processor.presetManager.getUserPresetFile(), juce::File());
}

struct Case
{
    std::string name;
    // Puts files in place and brings the processor onto a preset before the save.
    std::function<void (CaldrinAudioProcessor&)> arrange;
    juce::String savedFile;   // in the folder
    juce::String keptBecause; // the reason logged for keeping the current file, or empty for no line
};

std::vector<Case> makeCases()
{
    // Each case pairs a setup with where the save must land and, where the current file is set
    // aside, the reason that must appear in the log.
    std::vector<Case> cases {
        { "a session on a copy that kept its name, reopened",
          [] (CaldrinAudioProcessor& p) { gravityFileAndCopy(); restore (p, sessionOnTheCopy()); },
          "My Variant.soniverapreset", {} },
        { "a session on a copy that cannot be read when it is reopened",
          [] (CaldrinAudioProcessor& p)
          {
              gravityFileAndCopy();
              // Taken before the copy is spoiled, so the state still records the copy's file name.
              const auto session = sessionOnTheCopy();
              // Overwriting the copy with a preset over 1 MiB makes it unreadable, even though the
              // name inside is unchanged.
              writeBytes (presetFolder().getChildFile ("My Variant.soniverapreset"),
                          presetText (" presetName=\"Gravity Bass User\" description=\"" + std::string (1100 * 1000, 'x') + "\"", ""));
              restore (p, session);
          },
          "Gravity Bass User 2.soniverapreset", {} },
        { "a session on one of two copies that recorded no file",
          [] (CaldrinAudioProcessor& p) { gravityFileAndCopy(); restore (p, withRecordedFile (sessionOnTheCopy(), nullptr)); },
          "Gravity Bass User 2.soniverapreset", {} },
        { "the current file has grown past 1 MiB",
          [] (CaldrinAudioProcessor& p) { onMineThen (p, [] (const juce::File& f)
          {
              // The file grows past the 1 MiB limit, and the log reason must carry the limit
              // 1048576.
              writeBytes (f, presetText (" presetName=\"Mine\" description=\"" + std::string (1100 * 1000, 'x') + "\"", ""));
          }); },
          "Mine 2.soniverapreset", "more than 1048576" },
        { "the current file has another root now",
          [] (CaldrinAudioProcessor& p) { onMineThen (p, [] (const juce::File& f) { writeBytes (f, "<Other presetName=\"Mine\"/>"); }); },
          "Mine 2.soniverapreset", "its root element is not SoniveraPreset" },
        { "the current file holds another preset now",
          [] (CaldrinAudioProcessor& p) { onMineThen (p, [] (const juce::File& f) { writeBytes (f, presetText (" presetName=\"Yours\"", "")); }); },
          "Mine 2.soniverapreset", "it holds the preset \"Yours\"" },
        { "a folder has taken the current file's place",
          [] (CaldrinAudioProcessor& p) { onMineThen (p, [] (const juce::File& f)
          {
              // A non-empty folder now stands at the file's path.
              ASSERT_TRUE (f.deleteFile());
              writeBytes (f.getChildFile ("inside.txt"), "x");
          }); },
          "Mine 2.soniverapreset", "it is not a regular file" },
        { "the current file is truly gone",
          [] (CaldrinAudioProcessor& p) { onMineThen (p, [] (const juce::File& f) { ASSERT_TRUE (f.deleteFile()); }); },
          "Mine.soniverapreset", {} },
    };

    // Recorded file names that try to leave the folder, or name what is not a preset file, are
    // ignored: no file in the folder holds "Mine", so the save makes one.
    for (const auto* recorded : { "../Mine.soniverapreset", "<outside>", "Sub/Mine.soniverapreset", "Sub\\Mine.soniverapreset",
                                  "~Mine.soniverapreset", "..", ".", "Mine.txt", "Mine\n.soniverapreset", "" })
        cases.push_back ({ "recorded file name " + juce::String (recorded).quoted().toStdString(),
                           [recorded] (CaldrinAudioProcessor& p) { sessionNamingOutside (p, recorded); },
                           "Mine.soniverapreset", {} });

    // The list also holds one case per recorded file name: parent references, an absolute path,
    // subfolders with either separator, a leading '~', "..", ".", another extension, an embedded
    // newline and an empty name.
    return cases;
}

std::map<juce::String, std::string> bytesOfEveryFileBut (const juce::Array<juce::File>& excluded)
{
    std::map<juce::String, std::string> files;

    // Every file below the config folder except the excluded ones, keyed by full path; the log is
    // excluded because the save appends to it.
    for (const auto& path : filesUnderConfigFolder())
        if (! excluded.contains (juce::File (path)))
            files[path] = readBytes (juce::File (path));

    return files;
}
} // namespace saving

TEST_F (UserPresetFiles, SaveWritesOnlyOverThePresetOnScreen)
{
    // sessionNamingOutside changes the working folder, so the test puts this one back after each
    // case.
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();

    for (const auto& c : saving::makeCases())
    {
        SCOPED_TRACE (c.name);
        // Deletes this folder under the config folder, which contains the preset folder, so each
        // case starts with no preset files and nothing left from earlier cases.
        configFolder().getChildFile ("Orvel Audio Labs").deleteRecursively();
        ASSERT_TRUE (presetFolder().createDirectory());

        CaldrinAudioProcessor user;
        c.arrange (user);
        // A cutoff that no setup uses, so the reader can tell this save apart from any earlier
        // file.
        setPlainParameterValue (user.parameters, "filter.cutoff", 2468.0f);

        const auto saved = presetFolder().getChildFile (c.savedFile);
        // Snapshot of every other file taken before the save; only the saved file and the log may
        // change.
        const auto others = saving::bytesOfEveryFileBut ({ saved, getLogFile() });
        const auto logOffset = getLogFile().getSize();

        ASSERT_TRUE (user.presetManager.saveCurrentAsUserPreset());

        // No file other than the saved one and the log may have changed.
        EXPECT_EQ (saving::bytesOfEveryFileBut ({ saved, getLogFile() }), others);
        EXPECT_EQ (user.presetManager.getUserPresetFile(), saved);
        EXPECT_FALSE (user.presetManager.isFactoryPreset());
        const auto messages = logMessagesSince (logOffset);

        CaldrinAudioProcessor reader;
        ASSERT_TRUE (reader.presetManager.loadUserPresetFile (saved));
        EXPECT_EQ (getPlainParameterValue (reader.parameters, "filter.cutoff"), 2468.0f);
        // The saved file must carry the name the record shows.
        EXPECT_EQ (reader.presetManager.getPresetName(), user.presetManager.getPresetName());

        if (c.keptBecause.isEmpty())
        {
            EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
        }
        else
        {
            ASSERT_EQ (messages.size(), 1) << messages.joinIntoString ("\n");
            // The logged path is the Mine file's, which only the onMineThen cases load.
            EXPECT_TRUE (messages[0].startsWith ("saveUserPreset keeps " + presetFolder().getChildFile ("Mine.soniverapreset").getFullPathName()
                                                 + " and saves a new file: "))
                << messages[0];
            EXPECT_TRUE (messages[0].contains (c.keptBecause)) << messages[0];
        }

        workingFolder.setAsCurrentWorkingDirectory();
    }

    configFolder().getChildFile ("Orvel Audio Labs").deleteRecursively();
}

// A user preset known by its name alone (a state named it, and its file was gone) is saved under
// that name, in the user category; where a file of that name holds another preset, under the name
// with a number, whose file keeps the number even where the file name loses the name's end.
TEST_F (UserPresetFiles, PresetKnownByNameAloneSavesUnderThatName)
{
    // Builds a state on program 3 with an edited cutoff, overwrites its presetName and restores
    // it, leaving a user preset known only by its name.
    const auto restoreNamed = [&] (const juce::String& name)
    {
        CaldrinAudioProcessor source;
        source.setCurrentProgram (3);
        setPlainParameterValue (source.parameters, "filter.cutoff", 4321.0f);
        juce::MemoryBlock block;
        source.getStateInformation (block);
        const auto state = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        ASSERT_NE (state, nullptr);
        state->setAttribute ("presetName", name);
        juce::AudioProcessor::copyXmlToBinary (*state, block);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        ASSERT_FALSE (manager.isFactoryPreset());
        ASSERT_EQ (manager.getUserPresetFile(), juce::File());
    };

    // No file holds "Lost Pad", so the save must write Lost Pad.soniverapreset in category User.
    restoreNamed ("Lost Pad");
    ASSERT_TRUE (manager.saveCurrentAsUserPreset());
    const auto lost = presetFolder().getChildFile ("Lost Pad.soniverapreset");
    expectRecord (recordOf (manager), { 3, "Lost Pad", "User", savedDescription, lost, false });

    // "Pad 1.5" maps to this file name, since everything from the dot on is dropped, and that file
    // already holds another preset.
    const auto other = presetFolder().getChildFile ("Pad 1.soniverapreset");
    writeBytes (other, presetText (" presetName=\"Other\"", ""));
    const auto otherBytes = readBytes (other);
    restoreNamed ("Pad 1.5");
    ASSERT_TRUE (manager.saveCurrentAsUserPreset());
    // The number goes on both: the name becomes "Pad 1.5 2" and the file "Pad 1 2", so " 2" is
    // kept even though ".5" is lost.
    const auto numbered = presetFolder().getChildFile ("Pad 1 2.soniverapreset");
    expectRecord (recordOf (manager), { 3, "Pad 1.5 2", "User", savedDescription, numbered, false });
    // The other preset's file keeps its bytes.
    EXPECT_EQ (readBytes (other), otherBytes);

    CaldrinAudioProcessor reader;
    ASSERT_TRUE (reader.presetManager.loadUserPresetFile (numbered));
    EXPECT_EQ (reader.presetManager.getPresetName(), "Pad 1.5 2");
    EXPECT_EQ (getPlainParameterValue (reader.parameters, "filter.cutoff"), 4321.0f);
}

// A preset the synth would refuse to load is not written: the save says why in the log, and the
// earlier file and the record stay as they were.
TEST_F (UserPresetFiles, SaveRefusesWhatALoadWouldRefuse)
{
    processor.setCurrentProgram (4);
    // A first valid save provides a file and a record to compare against after each refusal.
    ASSERT_TRUE (manager.saveUserPreset ("Too Much", "User", "First version"));
    const auto file = manager.getUserPresetFile();
    const auto earlier = readBytes (file);
    const auto recordBefore = recordOf (manager);

    // A description of 1048576 'a's pushes the file over 1 MiB. 61440 '&'s, each written as the
    // five bytes "&amp;", make the written name 307200 bytes (300 KiB), which is over 256 KiB.
    const struct
    {
        const char* name;
        juce::String presetName, description;
    } cases[] = {
        { "a file over 1 MiB", "Too Much", juce::String::repeatedString ("a", 1024 * 1024) },
        { "a preset name over 256 KiB as written", "Too Much" + juce::String::repeatedString ("&", 60 * 1024), "x" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto logOffset = getLogFile().getSize();

        // The refused save returns false and logs one line that starts with "saveUserPreset
        // refused: ".
        EXPECT_FALSE (manager.saveUserPreset (c.presetName, "User", c.description));

        const auto messages = logMessagesSince (logOffset);
        ASSERT_EQ (messages.size(), 1) << messages.joinIntoString ("\n");
        EXPECT_TRUE (messages[0].startsWith ("saveUserPreset refused: ")) << messages[0];
        // The earlier file keeps its bytes and no other file appears.
        EXPECT_EQ (readBytes (file), earlier);
        EXPECT_EQ (listedFileNames(), juce::StringArray { file.getFileName() });
        expectRecord (recordOf (manager), recordBefore);
    }
}

TEST_F (UserPresetFiles, SaveAndLoadGiveBackEverySoundParameterExactly)
{
    // A fixed seed gives the same random values on every run.
    juce::Random random (20240611);

    for (int round = 0; round < 25; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        for (const auto& id : getSoundParameterIds())
        {
            // Round 0 sets every sound parameter to normalised 0 and round 1 to 1, covering both
            // range ends; later rounds use random values.
            const float normalised = round == 0 ? 0.0f : round == 1 ? 1.0f : random.nextFloat();
            processor.parameters.getParameter (id)->setValueNotifyingHost (normalised);
        }

        const auto saved = allValues (processor);
        // The same name every round; the expected file stays Exact Copy.soniverapreset each time.
        ASSERT_TRUE (manager.saveUserPreset ("Exact Copy", "Test", "Round trip"));

        CaldrinAudioProcessor reader;
        // The reader starts away from its defaults, so any value the load failed to set would
        // show.
        moveAwayFromDefaults (reader);
        const auto readerBefore = allValues (reader);
        ASSERT_TRUE (reader.presetManager.loadUserPresetFile (manager.getUserPresetFile()));

        // The sound comes from the file; the interface settings are not in it.
        auto expected = saved;

        // Non-sound parameters are not in the file, so the reader's own earlier values are
        // expected for them.
        for (size_t i = 0; i < expected.size(); ++i)
            if (! getSoundParameterIds().contains (expected[i].first))
                expected[i].second = readerBefore[i].second;

        expectValues (reader, expected);
        // Index 7 comes from moveAwayFromDefaults, and the load must leave it.
        expectRecord (recordOf (reader.presetManager),
                      { 7, "Exact Copy", "Test", "Round trip", presetFolder().getChildFile ("Exact Copy.soniverapreset"), false });
    }
}

TEST_F (UserPresetFiles, FileKeepsTextsAsPassedAndTheRecordTrimsThem)
{
    processor.setCurrentProgram (4);
    // A padded name and category and a description of a single space.
    ASSERT_TRUE (manager.saveUserPreset ("  Mine  ", "  Keys ", " "));

    const auto file = presetFolder().getChildFile ("Mine.soniverapreset");
    // The record trims: the name becomes "Mine" and the category "Keys", and the blank description
    // is replaced by savedDescription.
    expectRecord (recordOf (manager), { 4, "Mine", "Keys", savedDescription, file, false });

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    // In the file only the name is trimmed; category and description are kept exactly as passed,
    // and author is "User".
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Mine");
    EXPECT_EQ (xml->getStringAttribute ("category"), "  Keys ");
    EXPECT_EQ (xml->getStringAttribute ("description"), " ");
    EXPECT_EQ (xml->getStringAttribute ("author"), "User");
}

//==============================================================================
struct NameCase
{
    // The name as the user typed it.
    std::string typed;
    // The file name the save must produce inside the preset folder.
    std::string fileName;
    // The name the record must show afterwards.
    std::string savedName;
};

TEST_F (UserPresetFiles, NamesAlwaysGiveAFileInsideTheFolder)
{
    const std::string longAscii (300, 'a');

    // Slashes, backslashes, colons, quotes, '<' and '>' are dropped, as are leading dots and a dot
    // together with what follows it, e.g. "Pad 1.5" gives "Pad 1". A name left with nothing usable
    // gets untitledFileName but keeps its typed name, unless it was blank. 300 'a's give a
    // 128-character file name.
    const NameCase cases[] = {
        { "  Warm Pad  ", "Warm Pad.soniverapreset", "Warm Pad" },
        { "Pad 1.5", "Pad 1.soniverapreset", "Pad 1.5" },
        { "", untitledFileName.toStdString(), "Untitled Sonivera Patch" },
        { " \t  ", untitledFileName.toStdString(), "Untitled Sonivera Patch" },
        { "???", untitledFileName.toStdString(), "???" },
        { "*", untitledFileName.toStdString(), "*" },
        { "..", untitledFileName.toStdString(), ".." },
        { ". . .", untitledFileName.toStdString(), ". . ." },
        { "/", untitledFileName.toStdString(), "/" },
        { "\\", untitledFileName.toStdString(), "\\" },
        { "../../escape", "escape.soniverapreset", "../../escape" },
        { "..\\..\\escape", "escape.soniverapreset", "..\\..\\escape" },
        { "/etc/passwd", "etcpasswd.soniverapreset", "/etc/passwd" },
        { "a/b\\c", "abc.soniverapreset", "a/b\\c" },
        { "C:\\Windows\\evil", "CWindowsevil.soniverapreset", "C:\\Windows\\evil" },
        { ".hidden", "hidden.soniverapreset", ".hidden" },
        { "name.", "name.soniverapreset", "name." },
        { "Ünïcødé Pad", "Ünïcødé Pad.soniverapreset", "Ünïcødé Pad" },
        { "温かいパッド", "温かいパッド.soniverapreset", "温かいパッド" },
        { "Quote \"&<>' Pad", "Quote &' Pad.soniverapreset", "Quote \"&<>' Pad" },
        { longAscii, std::string (128, 'a') + ".soniverapreset", longAscii },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("name [" + c.typed + "]");
        // Emptied for each case, so no earlier file forces a numbered name.
        presetFolder().deleteRecursively();
        processor.setCurrentProgram (2);
        // Snapshot used to find the single new file the save adds anywhere below the config
        // folder.
        const auto filesBefore = filesUnderConfigFolder();

        ASSERT_TRUE (manager.saveUserPreset (juce::String::fromUTF8 (c.typed.c_str()), "User", "Named"));

        const auto expectedFile = presetFolder().getChildFile (juce::String::fromUTF8 (c.fileName.c_str()));
        const auto savedName = juce::String::fromUTF8 (c.savedName.c_str());
        expectRecord (recordOf (manager), { 2, savedName, "User", "Named", expectedFile, false });
        // The file's parent is exactly the preset folder, never a subfolder or a place outside it.
        EXPECT_EQ (expectedFile.getParentDirectory(), presetFolder());

        auto filesAfter = filesUnderConfigFolder();

        for (const auto& before : filesBefore)
            filesAfter.erase (before);

        // Exactly one new file, and it is the expected one.
        EXPECT_EQ (filesAfter, (std::set<juce::String> { expectedFile.getFullPathName() }));

        CaldrinAudioProcessor reader;
        // Index 0 is that file, the only one in the folder.
        ASSERT_TRUE (reader.presetManager.loadUserPresetByIndex (0));
        EXPECT_EQ (reader.presetManager.getPresetName(), savedName);
        EXPECT_EQ (reader.presetManager.getUserPresetFile(), expectedFile);
    }

    // The static name-to-file mapping gives the same untitled file for a name with no usable
    // characters.
    EXPECT_EQ (PresetManager::getUserPresetFileForName ("???"), presetFolder().getChildFile (untitledFileName));
}

// A name the user can type in any script must save, even when its legal file name is long.
TEST_F (UserPresetFiles, LongNonAsciiNameSaves)
{
    juce::String name;

    // One hundred repeats of a three-byte UTF-8 character make 300 bytes, over the 255-byte
    // file-name limit common on Linux file systems, so the file name has to be shortened.
    for (int i = 0; i < 100; ++i)
        name += juce::String::fromUTF8 ("音");

    const auto filesBefore = filesUnderConfigFolder();
    const auto recordBefore = recordOf (manager);
    // Success is expected; should the save fail anyway, the record and the files must be left
    // unchanged.
    const bool saved = manager.saveUserPreset (name, "User", "Long");

    EXPECT_TRUE (saved);

    if (saved)
    {
        EXPECT_EQ (manager.getUserPresetFile().getParentDirectory(), presetFolder());
        EXPECT_TRUE (manager.getUserPresetFile().existsAsFile());
        CaldrinAudioProcessor reader;
        ASSERT_TRUE (reader.presetManager.loadUserPresetFile (manager.getUserPresetFile()));
        EXPECT_EQ (reader.presetManager.getPresetName(), name);
    }
    else
    {
        expectRecord (recordOf (manager), recordBefore);
        EXPECT_EQ (filesUnderConfigFolder(), filesBefore);
    }
}

//==============================================================================
// What a load makes of a file. The reader starts on program 7 with edited values.
struct LoadCase
{
    std::string name;
    std::string fileName;
    std::string content;
    // Whether loadUserPresetFile must return true; a refused case expects nothing at all to
    // change.
    bool loads = false;
    std::string presetName = {}, category = {}, description = {};
    std::vector<std::pair<juce::String, float>> values = {}; // the others keep theirs
};

std::vector<LoadCase> makeLoadCases()
{
    std::vector<LoadCase> cases;
    // Refused cases share one file name and expect the load to return false.
    auto rejected = [&] (std::string name, std::string content)
    {
        cases.push_back ({ std::move (name), "Rejected.soniverapreset", std::move (content), false });
    };

    // Root attributes with all four texts, reused by the valid cases.
    const auto named = std::string (" presetName=\"Named\" category=\"Keys\" author=\"User\" description=\"Hand-written.\"");
    const auto cutoff500 = parameterEntry ("filter.cutoff", "500");
    const auto valid = presetText (named, cutoff500);

    rejected ("empty file", "");
    rejected ("not XML", "this is not a preset");
    rejected ("only a declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    rejected ("wrong root", "<SoniveraState factoryPresetIndex=\"3\"><Parameters>" + cutoff500 + "</Parameters></SoniveraState>");
    rejected ("root differs in case", "<soniverapreset presetName=\"x\"><Parameters>" + cutoff500 + "</Parameters></soniverapreset>");
    // Cut just after `value="5`, inside the attribute value: the 7 characters of `value="` plus 1.
    rejected ("cut inside a parameter", valid.substr (0, valid.find ("value=\"500\"") + 8));
    // Cut before the closing Parameters and root tags.
    rejected ("cut after a parameter", valid.substr (0, valid.find ("  </Parameters>")));
    // The root, Parameters and 63 <a> levels make 65 levels of nesting, one more than a load
    // accepts.
    rejected ("nested 65 levels", presetText (named, repeat ("<a>", 63) + repeat ("</a>", 63) + cutoff500));
    // Padded with spaces to 1048577 bytes.
    rejected ("one byte over 1 MiB", valid + std::string (1024 * 1024 + 1 - valid.size(), ' '));

    // Padded to exactly 1048576 bytes, which still loads.
    cases.push_back ({ "exactly 1 MiB", "Big.soniverapreset", valid + std::string (1024 * 1024 - valid.size(), ' '), true,
                       "Named", "Keys", "Hand-written.", { { "filter.cutoff", 500.0f } } });
    // 62 <a> levels plus the root and Parameters make 64, the deepest nesting accepted.
    cases.push_back ({ "nested 64 levels", "Deep.soniverapreset", presetText (named, repeat ("<a>", 62) + repeat ("</a>", 62) + cutoff500), true,
                       "Named", "Keys", "Hand-written.", { { "filter.cutoff", 500.0f } } });
    // Without presetName the name is the file name without its extension, with category User and
    // the loaded description.
    cases.push_back ({ "no presetName takes the file name", "My Pad.soniverapreset", presetText ("", cutoff500), true,
                       "My Pad", "User", loadedDescription.toStdString(), { { "filter.cutoff", 500.0f } } });
    // An empty presetName is kept rather than replaced by the file name, and an empty category
    // stays empty.
    cases.push_back ({ "empty presetName stays empty", "Not Used.soniverapreset", presetText (" presetName=\"\" category=\"\"", ""), true,
                       "", "", loadedDescription.toStdString() });
    // A load keeps whitespace, unlike the trimmed record after a save.
    cases.push_back ({ "texts are not trimmed", "Spaced.soniverapreset",
                       presetText (" presetName=\"  Spaced  \" category=\" Pad \" description=\"\"", ""), true, "  Spaced  ", " Pad ", "" });
    // Entity and numeric character references are decoded, e.g. &#x41; gives A.
    cases.push_back ({ "escaped and non-ASCII texts", "Escaped.soniverapreset",
                       presetText (" presetName=\"A &amp; B &lt;&#x41;&gt; &quot;\xc3\xbc\xe9\x9f\xb3&quot;\"", ""), true,
                       "A & B <A> \"\xc3\xbc\xe9\x9f\xb3\"", "User", loadedDescription.toStdString() });
    // A root with no Parameters child loads its texts and leaves every value alone.
    cases.push_back ({ "no Parameters child changes no value", "Texts Only.soniverapreset",
                       "<SoniveraPreset presetName=\"Texts Only\"/>", true, "Texts Only", "User", loadedDescription.toStdString() });
    // Any child of Parameters that has an id and a value is applied, whatever its element name.
    cases.push_back ({ "other element names are read", "Other.soniverapreset",
                       presetText (named, "<Foo id=\"filter.cutoff\" value=\"700\"/><Parameter id=\"osc1.octave\" value=\"1\"/>"), true,
                       "Named", "Keys", "Hand-written.", { { "filter.cutoff", 700.0f }, { "osc1.octave", 1.0f } } });
    // Interface values in a file are applied, even though saves leave them out.
    cases.push_back ({ "interface parameters are written too", "Theme.soniverapreset",
                       presetText (named, parameterEntry ("ui.theme", "0") + parameterEntry ("ui.size", "120")), true,
                       "Named", "Keys", "Hand-written.", { { "ui.theme", 0.0f }, { "ui.size", 120.0f } } });
    // Parameters nested in another element are ignored, and only the first Parameters child is
    // read, so the cutoff is 300, not 900.
    cases.push_back ({ "only the first Parameters child",
                       "Two Lists.soniverapreset",
                       "<SoniveraPreset presetName=\"Two\"><Other><Parameter id=\"osc1.level\" value=\"0.9\"/></Other>"
                       "<Parameters><Parameter id=\"filter.cutoff\" value=\"300\"/></Parameters>"
                       "<Parameters><Parameter id=\"filter.cutoff\" value=\"900\"/></Parameters></SoniveraPreset>",
                       true, "Two", "User", loadedDescription.toStdString(), { { "filter.cutoff", 300.0f } } });
    // The expected results are: "abc" gives 20, a missing value 0, "7" 2, "1e999" 8, "-1e300"
    // 0.001, an empty value 0.05, and "12.5xyz" its leading 12.5. "nan" leaves osc2.semitone at -7
    // from moveAwayFromDefaults.
    cases.push_back ({ "damaged values", "Damaged.soniverapreset",
                       presetText (named, parameterEntry ("filter.cutoff", "abc") + "<Parameter id=\"osc1.level\"/>"
                                              + parameterEntry ("osc2.semitone", "nan") + parameterEntry ("osc1.octave", "7")
                                              + parameterEntry ("amp.release", "1e999") + parameterEntry ("fenv.attack", "-1e300")
                                              + parameterEntry ("lfo.rate", "") + parameterEntry ("osc2.fine", "12.5xyz")),
                       true, "Named", "Keys", "Hand-written.",
                       { { "filter.cutoff", 20.0f }, { "osc1.level", 0.0f }, { "osc1.octave", 2.0f }, { "amp.release", 8.0f },
                         { "fenv.attack", 0.001f }, { "lfo.rate", 0.05f }, { "osc2.fine", 12.5f } } });
    // Unknown ids, empty or missing ids, and an id that differs only in case are skipped; the
    // valid osc1.level after them still applies.
    cases.push_back ({ "unknown ids are skipped", "Unknown.soniverapreset",
                       presetText (named, parameterEntry ("no.such.parameter", "1") + parameterEntry ("", "1") + "<Parameter value=\"3\"/>"
                                              + parameterEntry ("FILTER.CUTOFF", "100") + parameterEntry ("osc1.level", "0.25")),
                       true, "Named", "Keys", "Hand-written.", { { "osc1.level", 0.25f } } });

    const std::string hugeName (200000, 'x');
    // A 200000-character name loads whole, 100000 nines give 20000, and 0.25 followed by 100000
    // zeros reads as 0.25.
    cases.push_back ({ "huge attribute values", "Huge.soniverapreset",
                       presetText (" presetName=\"" + hugeName + "\"", parameterEntry ("filter.cutoff", std::string (100000, '9'))
                                                                      + parameterEntry ("osc1.level", "0.25" + std::string (100000, '0'))),
                       true, hugeName, "User", loadedDescription.toStdString(), { { "filter.cutoff", 20000.0f }, { "osc1.level", 0.25f } } });

    return cases;
}

TEST_F (UserPresetFiles, LoadReadsWhatTheFileHoldsOrNothing)
{
    for (const auto& c : makeLoadCases())
    {
        SCOPED_TRACE (c.name);
        // A fresh folder per case, so only this case's file exists.
        presetFolder().deleteRecursively();
        const auto file = presetFolder().getChildFile (c.fileName);
        writeBytes (file, c.content);

        CaldrinAudioProcessor reader;
        moveAwayFromDefaults (reader);
        const auto valuesBefore = allValues (reader);
        const auto recordBefore = recordOf (reader.presetManager);
        const auto logOffset = getLogFile().getSize();

        EXPECT_EQ (reader.presetManager.loadUserPresetFile (file), c.loads);

        // A refused load logs exactly one line and changes neither the record nor any value.
        if (! c.loads)
        {
            expectOneLoadRefusalLogged (logOffset, file);
            expectRecord (recordOf (reader.presetManager), recordBefore);
            expectValues (reader, valuesBefore);
            continue;
        }

        // An accepted load sets the texts and the file and keeps index 7, and changes only the
        // listed values.
        expectRecord (recordOf (reader.presetManager),
                      { 7, juce::String::fromUTF8 (c.presetName.c_str()), juce::String::fromUTF8 (c.category.c_str()),
                        juce::String::fromUTF8 (c.description.c_str()), file, false });
        expectValues (reader, withOverrides (valuesBefore, c.values));
    }
}

// Files built to get past the nesting guard or to make the XML reader recurse without end. A
// failure here can be a stack overflow, so they run apart from the table above.
TEST_F (UserPresetFiles, HostileFilesAreNotLoaded)
{
    // Hides 200 stray closing tags between an opener and its closer, then adds 100 real <a>
    // levels. Together with the root and Parameters, those levels go past 64.
    const auto hidden = [] (const std::string& opener, const std::string& closer)
    {
        return presetText (" presetName=\"Hostile\"", opener + repeat ("</x>", 200) + closer + repeat ("<a>", 100) + repeat ("</a>", 100));
    };

    // The last case declares an entity whose text refers to itself.
    const std::pair<const char*, std::string> cases[] = {
        { "deep nesting hidden behind a comment", hidden ("<!--", "-->") },
        { "deep nesting hidden behind CDATA", hidden ("<![CDATA[", "]]>") },
        { "deep nesting hidden behind a processing instruction", hidden ("<?pi ", "?>") },
        { "entity that refers to itself",
          "<?xml version=\"1.0\"?>\r\n<!DOCTYPE SoniveraPreset [<!ENTITY a \"&&a;\">]>\r\n<SoniveraPreset presetName=\"&a;\"/>\r\n" },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        const auto file = presetFolder().getChildFile ("Hostile.soniverapreset");
        writeBytes (file, text);

        CaldrinAudioProcessor reader;
        moveAwayFromDefaults (reader);
        const auto valuesBefore = allValues (reader);
        const auto recordBefore = recordOf (reader.presetManager);
        const auto logOffset = getLogFile().getSize();

        // Every file must be refused with one log line, and nothing about the reader may change.
        EXPECT_FALSE (reader.presetManager.loadUserPresetFile (file));
        expectOneLoadRefusalLogged (logOffset, file);
        expectRecord (recordOf (reader.presetManager), recordBefore);
        expectValues (reader, valuesBefore);
    }
}

TEST_F (UserPresetFiles, MissingFilesAndFoldersAreNotLoaded)
{
    moveAwayFromDefaults (processor);
    const auto valuesBefore = allValues (processor);
    const auto recordBefore = recordOf (processor.presetManager);

    presetFolder().getChildFile ("Folder.soniverapreset").createDirectory();

    // An empty File, a missing path and a folder named like a preset must each be refused and
    // logged.
    for (const auto& file : { juce::File(), presetFolder().getChildFile ("Missing.soniverapreset"),
                              presetFolder().getChildFile ("Folder.soniverapreset") })
    {
        SCOPED_TRACE (file.getFullPathName());
        const auto logOffset = getLogFile().getSize();
        EXPECT_FALSE (manager.loadUserPresetFile (file));
        expectOneLoadRefusalLogged (logOffset, file);
        expectRecord (recordOf (manager), recordBefore);
        expectValues (processor, valuesBefore);
    }
}

//==============================================================================
TEST_F (UserPresetFiles, ListIsSortedIgnoringCaseAndHoldsOnlyPresetFiles)
{
    // The fixture removed the folder, so the list is empty and index 0 cannot load.
    EXPECT_TRUE (PresetManager::getUserPresetFiles().isEmpty()); // no folder yet
    EXPECT_FALSE (manager.loadUserPresetByIndex (0));

    // Only the extension decides, regardless of case: "Zed.SONIVERAPRESET" counts, while ".txt",
    // ".bak" and a file named just the extension do not.
    for (const char* name : { "bass.soniverapreset", "Lead.soniverapreset", "alpha.soniverapreset", "Zed.SONIVERAPRESET",
                              "notes.txt", "pad.soniverapreset.bak", "soniverapreset" })
        writeBytes (presetFolder().getChildFile (name),
                    presetText (" presetName=\"" + juce::File (name).getFileNameWithoutExtension().toStdString() + "\"", ""));

    presetFolder().getChildFile ("Folder.soniverapreset").createDirectory();
    // A folder named like a preset is not listed, and neither is the file inside it.
    writeBytes (presetFolder().getChildFile ("Folder.soniverapreset").getChildFile ("inner.soniverapreset"), presetText ("", ""));

    juce::StringArray names;

    for (const auto& file : PresetManager::getUserPresetFiles())
        names.add (file.getFileName());

    // Sorted ignoring case: alpha, bass, Lead, Zed.
    EXPECT_EQ (names, juce::StringArray ({ "alpha.soniverapreset", "bass.soniverapreset", "Lead.soniverapreset", "Zed.SONIVERAPRESET" }));

    const auto recordBefore = recordOf (manager);

    // A negative index, one past the end and the two int extremes must be refused without changing
    // the record.
    for (int index : { -1, 4, INT_MIN, INT_MAX })
    {
        EXPECT_FALSE (manager.loadUserPresetByIndex (index)) << index;
        expectRecord (recordOf (manager), recordBefore);
    }

    ASSERT_TRUE (manager.loadUserPresetByIndex (1));
    // Names come from each file's presetName, which here is the file name without its extension.
    EXPECT_EQ (manager.getPresetName(), "bass");
    ASSERT_TRUE (manager.loadUserPresetByIndex (3));
    EXPECT_EQ (manager.getPresetName(), "Zed");
    EXPECT_EQ (manager.getUserPresetFile(), presetFolder().getChildFile ("Zed.SONIVERAPRESET"));
}

// Opening a FIFO to read waits for a writer that may never come, on the message thread. One named
// like a preset, or a link to one, is neither listed nor loaded, and the load returns at once.
TEST_F (UserPresetFiles, FifoNamedLikeAPresetIsNeitherListedNorLoaded)
{
    const auto real = presetFolder().getChildFile ("Real.soniverapreset");
    writeBytes (real, presetText (" presetName=\"Real\"", ""));
    const auto fifo = presetFolder().getChildFile ("Pipe.soniverapreset");
    // A FIFO named like a preset, plus a link to it below.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto link = presetFolder().getChildFile ("Link.soniverapreset");
    ASSERT_TRUE (fifo.createSymbolicLink (link, false));

    // Neither the FIFO nor the link to it may be listed.
    EXPECT_EQ (listedFileNames(), juce::StringArray { "Real.soniverapreset" });

    moveAwayFromDefaults (processor);
    const auto valuesBefore = allValues (processor);
    const auto recordBefore = recordOf (manager);

    for (const auto& file : { fifo, link })
    {
        // Ends the run if a load blocks for 30 s, instead of hanging forever.
        const HangGuard guard (std::chrono::seconds (30), "loading " + file.getFileName().toStdString());
        EXPECT_FALSE (manager.loadUserPresetFile (file)) << file.getFileName();
    }

    // The refused loads leave the record and the values as they were.
    expectRecord (recordOf (manager), recordBefore);
    expectValues (processor, valuesBefore);
}

// A save cut off by a crash leaves its temporary file beside the preset it was to replace. The
// list never shows it, and the earlier preset stays whole.
TEST_F (UserPresetFiles, SaveCutOffByACrashLeavesTheListAndTheEarlierFileAsTheyWere)
{
    processor.setCurrentProgram (4);
    ASSERT_TRUE (manager.saveUserPreset ("Keep Me", "User", "First version"));
    const auto file = manager.getUserPresetFile();
    const auto earlier = readBytes (file);

    juce::ChildProcess writer;
    // The writer saves "Keep Me" with cutoff 500 and, given "crash", dies inside the save.
    ASSERT_TRUE (writer.start (juce::StringArray { SONIVERA_PRESET_WRITER, "Keep Me", "500", "crash" }));
    const auto output = writer.readAllProcessOutput();
    ASSERT_TRUE (writer.waitForProcessToFinish (60000));
    // It prints "saving" before dying, which shows it reached the save.
    ASSERT_EQ (output.trim(), "saving") << "the writer must die inside its save";

    const auto left = presetFolder().findChildFiles (juce::File::findFiles, false, "*");
    // Two files remain: the earlier preset and the temporary file the dead save left behind.
    ASSERT_EQ (left.size(), 2) << "the cut-off save leaves its temporary file";

    EXPECT_EQ (readBytes (file), earlier);
    // The temporary file is not listed.
    EXPECT_EQ (listedFileNames(), juce::StringArray { "Keep Me.soniverapreset" });
}

TEST_F (UserPresetFiles, DeletingTheCurrentUserPresetAppliesTheFactoryPresetAtItsIndex)
{
    CaldrinAudioProcessor reference;
    // A fresh processor on program 7 supplies the values the factory preset sets.
    reference.setCurrentProgram (7);

    processor.setCurrentProgram (7);
    setPlainParameterValue (processor.parameters, "filter.cutoff", 333.0f);
    ASSERT_TRUE (manager.saveUserPreset ("Short Lived", "User", "Soon gone"));
    const auto file = manager.getUserPresetFile();

    // An unsaved edit made after the save, which the delete must also discard.
    setPlainParameterValue (processor.parameters, "osc1.level", 0.1f);
    ASSERT_EQ (manager.getFactoryPresetIndex(), 7);

    // The delete must remove the file and apply factory preset 7, the index kept in the record.
    ASSERT_TRUE (manager.deleteCurrentUserPreset());

    EXPECT_FALSE (file.exists());
    expectRecord (recordOf (manager), factoryRecord (7));
    auto expected = allValues (reference);
    auto actual = allValues (processor);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Only sound parameters are compared, since interface settings are not part of a preset.
        if (getSoundParameterIds().contains (expected[i].first))
        {
            EXPECT_EQ (actual[i].second, expected[i].second) << expected[i].first;
        }
    }

    // A factory preset has nothing to delete.
    EXPECT_FALSE (manager.deleteCurrentUserPreset());
    // A second delete, now on a factory preset, returns false and leaves the factory record as it
    // is.
    expectRecord (recordOf (manager), factoryRecord (7));
}

TEST_F (UserPresetFiles, DeleteRefusesWhatIsNotACurrentPresetFile)
{
    processor.setCurrentProgram (5);
    ASSERT_TRUE (manager.saveUserPreset ("Gone Elsewhere", "User", "x"));
    // The file is removed behind the manager's back, so the record points at nothing.
    ASSERT_TRUE (manager.getUserPresetFile().deleteFile());
    const auto recordGone = recordOf (manager);

    // Nothing to delete: the call returns false and the record still points at the missing file.
    EXPECT_FALSE (manager.deleteCurrentUserPreset());
    expectRecord (recordOf (manager), recordGone);

    // A file that holds another preset now, or that cannot be read, is not the one the user is on.
    for (const auto& [what, bytes] : { std::pair<const char*, std::string> { "another preset", presetText (" presetName=\"Theirs\"", "") },
                                       std::pair<const char*, std::string> { "no preset", "not a preset" } })
    {
        SCOPED_TRACE (what);
        // A fresh save per case gives a file the record points at, which is then overwritten.
        ASSERT_TRUE (manager.saveUserPreset ("Taken Over", "User", "x"));
        const auto file = manager.getUserPresetFile();
        const auto recordBefore = recordOf (manager);
        writeBytes (file, bytes);
        const auto logOffset = getLogFile().getSize();

        // Refused: the file keeps the foreign bytes, and one log line names it.
        EXPECT_FALSE (manager.deleteCurrentUserPreset());
        EXPECT_EQ (readBytes (file), bytes);
        expectRecord (recordOf (manager), recordBefore);
        const auto messages = logMessagesSince (logOffset);
        ASSERT_EQ (messages.size(), 1) << messages.joinIntoString ("\n");
        EXPECT_TRUE (messages[0].startsWith ("deleteCurrentUserPreset keeps " + file.getFullPathName() + ": ")) << messages[0];
    }

    // A preset loaded from a file of another extension is never deleted.
    const auto other = presetFolder().getChildFile ("Keep.xml");
    writeBytes (other, presetText (" presetName=\"Keep\"", ""));
    // A file with another extension loads, but deleting it must be refused.
    ASSERT_TRUE (manager.loadUserPresetFile (other));
    const auto recordOther = recordOf (manager);

    EXPECT_FALSE (manager.deleteCurrentUserPreset());
    EXPECT_TRUE (other.existsAsFile());
    expectRecord (recordOf (manager), recordOther);

    // deletePresetFile checks the extension itself: it refuses .xml and accepts the preset
    // extension in upper case.
    EXPECT_FALSE (PresetManager::deletePresetFile (other));
    EXPECT_TRUE (other.existsAsFile());

    const auto upper = presetFolder().getChildFile ("Upper.SONIVERAPRESET");
    writeBytes (upper, presetText ("", ""));
    EXPECT_TRUE (PresetManager::deletePresetFile (upper));
    EXPECT_FALSE (upper.exists());
}

//==============================================================================
// Keeps every later file write of this process below `bytes` until destroyed. Unlike file
// permissions, this also stops root.
struct FileSizeLimit
{
    // Lowers the soft RLIMIT_FSIZE and ignores SIGXFSZ, so an oversized write fails with an error
    // instead of the signal ending the process.
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        // The previous handler is kept for the destructor.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        // `active` records whether the limit took effect; tests assert it before relying on the
        // limit.
        active = setrlimit (RLIMIT_FSIZE, &limit) == 0;
    }

    ~FileSizeLimit()
    {
        // Restores both the limit and the handler, so later writes in the run are not cut short.
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
    bool active = false;
};

TEST_F (UserPresetFiles, FailedSaveKeepsTheEarlierFileAndTheRecord)
{
    processor.setCurrentProgram (4);
    ASSERT_TRUE (manager.saveUserPreset ("Keep Me", "User", "First version"));
    const auto file = manager.getUserPresetFile();
    const auto earlier = readBytes (file);

    processor.setCurrentProgram (9);
    setPlainParameterValue (processor.parameters, "filter.cutoff", 250.0f);
    const auto recordBefore = recordOf (manager);

    bool saved = true;
    {
        // 64 bytes is less than any preset document, so the save's write must fail.
        FileSizeLimit limit (64);
        ASSERT_TRUE (limit.active);
        // The same name as the existing file, so a save that went wrong could otherwise damage it.
        saved = manager.saveUserPreset ("Keep Me", "User", "Second version");
    }

    EXPECT_FALSE (saved);
    EXPECT_EQ (readBytes (file), earlier);
    expectRecord (recordOf (manager), recordBefore);
    // The folder still holds only the earlier file.
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"), juce::Array<juce::File> { file })
        << "no temporary file left behind";
}

TEST_F (UserPresetFiles, SaveOntoAFolderOfThatNameFails)
{
    processor.setCurrentProgram (3);
    // A folder that is not empty, so it cannot simply be removed to make room.
    const auto blocker = presetFolder().getChildFile ("Blocked.soniverapreset");
    // Writing inside.txt creates the folder at the path the save would use.
    writeBytes (blocker.getChildFile ("inside.txt"), "x");
    const auto recordBefore = recordOf (manager);

    // The save must fail rather than remove the folder or write into it.
    EXPECT_FALSE (manager.saveUserPreset ("Blocked", "User", "x"));

    expectRecord (recordOf (manager), recordBefore);
    EXPECT_TRUE (blocker.isDirectory());
    // Only the folder remains.
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"), juce::Array<juce::File> { blocker })
        << "no temporary file left behind";
}

TEST_F (UserPresetFiles, SaveFailsWhenTheFolderCannotBeMade)
{
    processor.setCurrentProgram (3);
    // A regular file at the preset folder's path, so the folder cannot be created.
    writeBytes (presetFolder(), "a file where the folder should be");
    const auto recordBefore = recordOf (manager);
    const auto filesBefore = filesUnderConfigFolder();

    EXPECT_FALSE (manager.saveUserPreset ("Nowhere", "User", "x"));
    // saveCurrentAsUserPreset must fail in the same way.
    EXPECT_FALSE (manager.saveCurrentAsUserPreset());

    expectRecord (recordOf (manager), recordBefore);
    EXPECT_EQ (filesUnderConfigFolder(), filesBefore);
    // A file where the folder should be yields an empty listing.
    EXPECT_TRUE (PresetManager::getUserPresetFiles().isEmpty());
}

//==============================================================================
// Points XDG_CONFIG_HOME at a folder of this test's own for its lifetime; child processes inherit it.
struct ScopedConfigFolder
{
    // A folder in the temp directory named with a random UUID, so separate runs never share it.
    ScopedConfigFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sonivera-cross-" + juce::Uuid().toString()))
    {
        // Keeps the current value so the destructor can put it back.
        if (const char* current = std::getenv ("XDG_CONFIG_HOME"))
            previous = current;

        folder.createDirectory();
        // Overwrites the variable for this process; any child started later inherits it.
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedConfigFolder()
    {
        // Puts the old value back and removes the folder with everything written into it.
        setenv ("XDG_CONFIG_HOME", previous.c_str(), 1);
        folder.deleteRecursively();
    }

    juce::File folder;
    std::string previous;
};

TEST_F (UserPresetFiles, PresetWrittenByAnotherProcessIsListedAndLoads)
{
    // Points the config folder at an empty folder, so the listing starts empty.
    ScopedConfigFolder config;
    ASSERT_TRUE (PresetManager::getUserPresetFiles().isEmpty());

    juce::ChildProcess writer;
    juce::StringArray command;
    // The writer's arguments are the preset name and cutoff 777, with no "crash".
    command.add (SONIVERA_PRESET_WRITER);
    command.add (juce::String::fromUTF8 ("Shared Pad Ü"));
    command.add ("777");
    ASSERT_TRUE (writer.start (command));
    const auto output = writer.readAllProcessOutput();
    ASSERT_TRUE (writer.waitForProcessToFinish (60000));
    // Exit code 0; the writer's output is shown on failure.
    ASSERT_EQ (writer.getExitCode(), 0u) << output;

    // The preset must land three folder levels below the config folder, named from the preset
    // name.
    const auto expectedFile = config.folder.getChildFile ("Orvel Audio Labs/Orvel Sonivera/Presets")
                                  .getChildFile (juce::String::fromUTF8 ("Shared Pad Ü.soniverapreset"));
    // The writer prints the full path of the file it wrote.
    EXPECT_EQ (output.trim(), expectedFile.getFullPathName());
    EXPECT_EQ (PresetManager::getUserPresetFiles(), juce::Array<juce::File> { expectedFile });

    moveAwayFromDefaults (processor);
    // The file written by the other process is the first listed, and it loads here.
    ASSERT_TRUE (manager.loadUserPresetByIndex (0));
    // The category and description come from the writer's file; index 7 is the reader's own
    // program.
    expectRecord (recordOf (manager), { 7, juce::String::fromUTF8 ("Shared Pad Ü"), "Cross", "Written by another process.",
                                        expectedFile, false });
    EXPECT_EQ (getPlainParameterValue (processor.parameters, "filter.cutoff"), 777.0f);
}
} // namespace
