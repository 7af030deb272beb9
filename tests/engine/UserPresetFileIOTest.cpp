#include "engine/CaldrinAudioProcessor.h"
#include "engine/PresetManager.h"
#include "engine/UserPresetFileIO.h"
#include "engine/UserPresetNameIndex.h"

#include "support/CycledText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace
{
juce::File presetFolder() { return PresetManager::getUserPresetFolder(); }

// Writes over the file's bytes where they are (same inode), keeping its modification time.
void rewriteInPlaceKeepingTime (const juce::File& file, const std::string& bytes)
{
    struct stat before {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &before), 0);

    {
        std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    const timespec times[2] = { before.st_atim, before.st_mtim };
    ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);

    struct stat after {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &after), 0);
    ASSERT_EQ (after.st_ino, before.st_ino);
    ASSERT_EQ (after.st_size, before.st_size);
}

// Makes every later open of this process fail with "too many open files" until destroyed, the
// way a host with many plug-ins open can.
struct TooManyOpenFiles
{
    TooManyOpenFiles()
    {
        getrlimit (RLIMIT_NOFILE, &previous);
        const int lowestFree = ::dup (0);
        ::close (lowestFree);
        rlimit limit = previous;
        limit.rlim_cur = (rlim_t) lowestFree;
        active = lowestFree > 0 && setrlimit (RLIMIT_NOFILE, &limit) == 0;
    }

    ~TooManyOpenFiles() { setrlimit (RLIMIT_NOFILE, &previous); }

    rlimit previous {};
    bool active = false;
};

std::string presetDocument (const std::string& rootAttributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SoniveraPreset plugin=\"Orvel Sonivera\"" + rootAttributes
           + ">\r\n  <Parameters>\r\n    <Parameter id=\"filter.cutoff\" value=\"800\"/>\r\n  </Parameters>\r\n</SoniveraPreset>\r\n";
}

std::string withoutHeader (const std::string& document)
{
    return document.substr (document.find ("<SoniveraPreset"));
}

// A preset whose name holds a hexadecimal character reference that the first 4,096 bytes end in.
std::string referenceAcross4096()
{
    const std::string start = "<SoniveraPreset plugin=\"Orvel Sonivera\" padding=\"";
    const std::string beforeName = "\" presetName=\"Cut &#x";
    const auto padding = std::string (4096 - start.size() - beforeName.size() - 1, 'p');
    return start + padding + beforeName + "e9;\"><Parameters/></SoniveraPreset>";
}

// What saveUserPreset writes for these texts.
std::string writtenBySynth (const juce::String& name, const juce::String& description)
{
    CaldrinAudioProcessor source;
    return source.presetManager.createPresetTree (name, "User", description).createXml()->toString().toStdString();
}

std::string utf16LittleEndian (const juce::String& text)
{
    std::string bytes ("\xff\xfe", 2);

    for (const auto* p = text.toUTF16().getAddress(); *p != 0; ++p)
    {
        bytes += (char) (*p & 0xff);
        bytes += (char) (*p >> 8);
    }

    return bytes;
}

struct NameCase
{
    const char* name;
    std::string bytes;
    bool loads;                              // whether a load accepts the whole file
    std::optional<juce::String> presetName;  // what the name read gives; none: refused
};

std::vector<NameCase> makeNameCases()
{
    const auto spaete = juce::String::fromUTF8 ("Sp\xc3\xa4te Glocke");
    const auto longName = juce::String::repeatedString ("n", 10000);
    const auto japanese = cycledText ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 20000);
    const auto written = juce::String::fromUTF8 ("Pad & <Lead> \"Q\" \xc3\xbc\xe6\x97\xa5");

    return {
        { "written by the synth, with a long description", writtenBySynth (written, japanese), true, written },
        { "written by the synth, with a long name", writtenBySynth (longName, "Short."), true, longName },
        { "no presetName: the file's name", presetDocument (" category=\"Pad\""), true, juce::String ("Case") },
        { "an empty presetName", presetDocument (" presetName=\"\""), true, juce::String() },
        { "presetName after a long description", presetDocument (" description=\"" + std::string (9000, 'd') + "\" presetName=\"Late\""), true,
          juce::String ("Late") },
        { "entities in the name", presetDocument (" presetName=\"A&#x42;&amp;C&#233;\""), true, juce::String::fromUTF8 ("AB&C\xc3\xa9") },
        { "comments and an instruction before the root",
          "<?xml version=\"1.0\"?>\n<!-- " + std::string (9000, 'c') + " -->\n<?note x?>\n" + withoutHeader (presetDocument (" presetName=\"After Notes\"")),
          true, juce::String ("After Notes") },
        { "a raw UTF-8 name", presetDocument (" presetName=\"" + spaete.toStdString() + "\""), true, spaete },
        // The whole file decides the encoding: one byte that is not UTF-8, after the name, makes a
        // load read every byte as Windows-1252.
        { "a raw UTF-8 name in a file that is not UTF-8", presetDocument (" presetName=\"" + spaete.toStdString() + "\" description=\"\xff\""),
          true, juce::String::fromUTF8 ("Sp\xc3\x83\xc2\xa4te Glocke") },
        { "UTF-16 with its byte order mark", utf16LittleEndian (presetDocument (" presetName=\"" + spaete.toStdString() + "\"")), true, spaete },
        // Read only as far as the name: what comes after it is not looked at.
        { "a file a load refuses after its name", presetDocument (" presetName=\"Named\" category=\"a\" category=\"b\""), false,
          juce::String ("Named") },
        { "a file a load refuses before its name", presetDocument (" category=\"a\" category=\"b\" presetName=\"Named\""), false, std::nullopt },
        { "another root element", "<Other presetName=\"Named\"/>", false, std::nullopt },
        { "a document type declaration", "<!DOCTYPE x [<!ENTITY a \"b\">]>" + presetDocument (" presetName=\"Named\""), false, std::nullopt },
        { "not XML", "presetName=\"Named\"", false, std::nullopt },
        { "over 1 MiB", presetDocument (" presetName=\"Named\" description=\"" + std::string (1100 * 1000, 'x') + "\""), false, std::nullopt },
        { "the start tag cut off inside the name", "<SoniveraPreset presetName=\"Nam", false, std::nullopt },
        // The first read ends inside a character reference, which is whole in the file.
        { "a reference across the first read's end", referenceAcross4096(), true, juce::String::fromUTF8 ("Cut \xc3\xa9") },
        // JUCE takes a "base64:" attribute under the name after its prefix only when it decodes.
        { "a base64: attribute that does not decode, before the name", presetDocument (" base64:presetName=\"!!\" presetName=\"Real\""),
          true, juce::String ("Real") },
    };
}
} // namespace

// The name read gives what a load gives, for every file a load accepts, while reading each only as
// far as its name; it refuses what a load refuses before that point.
TEST (UserPresetFileIO, NameReadGivesWhatALoadGives)
{
    const auto file = presetFolder().getChildFile ("Case.soniverapreset");
    ASSERT_TRUE (presetFolder().createDirectory());

    for (const auto& c : makeNameCases())
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));

        const auto load = UserPresetFileIO::read (file);
        EXPECT_EQ (load.preset.isValid(), c.loads) << load.refusal;

        const auto read = UserPresetFileIO::readPresetName (file);
        EXPECT_EQ (read.presetName, c.presetName) << read.refusal;
        EXPECT_EQ (read.refusal.isEmpty(), c.presetName.has_value()) << read.refusal;
        EXPECT_FALSE (read.absent);

        if (c.loads)
            EXPECT_EQ (read.presetName, UserPresetFileIO::getPresetNameOf (load.preset, file));
    }

    presetFolder().deleteRecursively();
}

// The folder's names are kept while each file stays as it was, and only names that were read: a
// file that could not be read is tried again, and a file changed in place, even to the same size and
// modification time, is read again.
TEST (UserPresetNameIndex, FindsWhatEachFileHoldsNow)
{
    ASSERT_TRUE (presetFolder().createDirectory());
    const auto file = presetFolder().getChildFile ("Kept.soniverapreset");
    const auto kept = presetDocument (" presetName=\"Kept\"");
    const auto other = presetDocument (" presetName=\"Gone\"");
    ASSERT_EQ (kept.size(), other.size());
    ASSERT_TRUE (file.replaceWithData (kept.data(), kept.size()));
    const auto files = PresetManager::getUserPresetFiles();
    const juce::Array<juce::File> found { file }, none;

    const auto filesNamed = [&] (const juce::String& name)
    {
        const auto result = UserPresetNameIndex::findFilesNamed (files, name);
        return result.everyFileRead ? result.files : juce::Array<juce::File> { juce::File ("/unread") };
    };

    EXPECT_EQ (filesNamed ("Kept"), found);

    rewriteInPlaceKeepingTime (file, other);
    EXPECT_EQ (filesNamed ("Kept"), none);
    EXPECT_EQ (filesNamed ("Gone"), found);

    // A passing failure: no preset for a moment, then as it was, at the same size and time.
    rewriteInPlaceKeepingTime (file, std::string (kept.size(), '?'));
    EXPECT_EQ (filesNamed ("Kept"), none);
    rewriteInPlaceKeepingTime (file, kept);
    EXPECT_EQ (filesNamed ("Kept"), found);

    // A file that cannot be opened for a moment (too many open files) could hold any name.
    rewriteInPlaceKeepingTime (file, kept);
    {
        const TooManyOpenFiles limit;
        ASSERT_TRUE (limit.active);
        const auto result = UserPresetNameIndex::findFilesNamed (files, "Kept");
        EXPECT_FALSE (result.everyFileRead);
        EXPECT_TRUE (result.files.isEmpty());
    }
    EXPECT_EQ (filesNamed ("Kept"), found);

    // A file gone since the folder was listed leaves nothing unknown.
    ASSERT_TRUE (file.deleteFile());
    EXPECT_EQ (filesNamed ("Kept"), none);

    presetFolder().deleteRecursively();
}
