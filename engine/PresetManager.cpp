#include "engine/PresetManager.h"

#include "engine/ApplicationDataFolder.h"
#include "engine/DebugLog.h"
#include "engine/ParameterLayout.h"
#include "engine/SafeXmlParser.h"

#include <array>
#include <limits>
#include <map>
#include <set>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <stdio.h>
 #include <sys/stat.h>
 #include <unistd.h>

 #include <cerrno>
#endif

namespace
{
const juce::String presetExtension { ".soniverapreset" };
const juce::String untitledPresetName { "Untitled Sonivera Patch" };
const juce::String savedDescription { "User preset saved from Sonivera." };
const juce::String loadedDescription { "User preset loaded from disk." };
const juce::String userCategory { "User" };

constexpr size_t maxFileNameBytes = 255, temporaryNameBytes = 32;

// The file a save writes first, beside the target so that the final rename replaces it whole:
// hidden, and without the preset extension, so that the list never shows it, even when a crash
// leaves it behind. It adds 14 bytes to the target's name.
juce::File temporaryFileFor (const juce::File& target)
{
    return target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName() + "."
                                                                    + juce::String::toHexString (juce::Random().nextInt()),
                                                                ".tmp", false);
}

enum class WriteResult
{
    written,
    targetExists, // only when the target was to be kept
    failed
};

// Puts the finished temporary file in the target's place; with `mayReplace` false only where no
// file of that name exists, checked in the same step, so that another process saving at the same
// moment cannot be overwritten either.
WriteResult moveIntoPlace (const juce::TemporaryFile& temporary, bool mayReplace)
{
    if (mayReplace)
        return temporary.overwriteTargetFileWithTemporary() ? WriteResult::written : WriteResult::failed;

   #if JUCE_WINDOWS
    if (temporary.getTargetFile().exists())
        return WriteResult::targetExists;

    return temporary.overwriteTargetFileWithTemporary() ? WriteResult::written : WriteResult::failed;
   #else
    const auto from = temporary.getFile().getFullPathName(), to = temporary.getTargetFile().getFullPathName();

   #if JUCE_LINUX
    if (::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return WriteResult::written;

    if (errno != EINVAL && errno != ENOSYS) // file systems without it take the link below
        return errno == EEXIST ? WriteResult::targetExists : WriteResult::failed;
   #endif

    if (::link (from.toRawUTF8(), to.toRawUTF8()) == 0)
    {
        ::unlink (from.toRawUTF8());
        return WriteResult::written;
    }

    if (errno == EEXIST)
        return WriteResult::targetExists;

    // File systems without hard links: the check and the move are two steps there.
    if (temporary.getTargetFile().exists() || temporary.getTargetFile().isSymbolicLink())
        return WriteResult::targetExists;

    return temporary.overwriteTargetFileWithTemporary() ? WriteResult::written : WriteResult::failed;
   #endif
}

// Writes the text to a temporary file beside the target and moves it into place only when every
// byte reached the disk, so a failed write (disk full, file size limit) keeps an earlier file whole.
// JUCE's own XmlElement::writeTo does not notice a short write.
WriteResult writeFileWhole (const juce::File& target, const juce::String& text, bool mayReplace)
{
    const juce::TemporaryFile temporary (target, temporaryFileFor (target));
    const auto bytes = text.getNumBytesAsUTF8();

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! out.write (text.toRawUTF8(), bytes))
            return WriteResult::failed;

        out.flush();

        if (out.getStatus().failed())
            return WriteResult::failed;
    }

    if (temporary.getFile().getSize() != (juce::int64) bytes)
        return WriteResult::failed;

    return moveIntoPlace (temporary, mayReplace);
}

// A regular file, or a link to one: a FIFO or a device named like a preset passes
// juce::File::existsAsFile, and reading a FIFO waits for a writer that may never come.
bool isRegularFile (const juce::File& file)
{
   #if JUCE_WINDOWS
    return file.existsAsFile();
   #else
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #endif
}

juce::String describeTooLarge (juce::int64 bytes)
{
    return "the file holds " + juce::String (bytes) + " bytes, more than " + juce::String (maxXmlDocumentBytes);
}

// The text of a preset file, decoded as juce::File::loadFileAsString decodes it, or the reason it
// is not read: anything but a regular file of at most maxXmlDocumentBytes. The file is opened
// without waiting and checked once open, so nothing put in its place meanwhile can block the caller.
juce::String readPresetFileText (const juce::File& file, juce::String& text)
{
    juce::MemoryBlock data;

   #if JUCE_WINDOWS
    if (! file.existsAsFile())
        return "there is no such file";

    if (file.getSize() > maxXmlDocumentBytes)
        return describeTooLarge (file.getSize());

    if (! file.loadFileAsData (data))
        return "the file cannot be read";
   #else
    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
        return errno == ENOENT ? "there is no such file" : "the file cannot be opened";

    juce::String refusal;
    struct stat info {};

    if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
        refusal = "it is not a regular file";
    else if (info.st_size > maxXmlDocumentBytes)
        refusal = describeTooLarge (info.st_size);

    if (refusal.isEmpty())
    {
        // One byte more than allowed, to notice a file that grew since fstat.
        data.setSize ((size_t) maxXmlDocumentBytes + 1);
        size_t length = 0;

        for (;;)
        {
            const auto count = ::read (descriptor, static_cast<char*> (data.getData()) + length, data.getSize() - length);

            if (count < 0 && errno == EINTR)
                continue;

            if (count <= 0)
            {
                if (count < 0)
                    refusal = "the file cannot be read";

                break;
            }

            length += (size_t) count;

            if (length == data.getSize())
            {
                refusal = describeTooLarge ((juce::int64) length);
                break;
            }
        }

        data.setSize (length);
    }

    ::close (descriptor);

    if (refusal.isNotEmpty())
        return refusal;
   #endif

    text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
    return {};
}

// What changes whenever a file does: a save puts a new file in place, an edit changes its time.
std::array<juce::int64, 4> versionOf (const juce::File& file)
{
   #if JUCE_WINDOWS
    return { file.getSize(), file.getLastModificationTime().toMilliseconds(), 0, 0 };
   #else
    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    return { (juce::int64) info.st_size, (juce::int64) info.st_mtim.tv_sec, (juce::int64) info.st_mtim.tv_nsec, (juce::int64) info.st_ino };
   #endif
}

juce::String orDefault (const juce::String& text, const juce::String& fallback)
{
    const auto trimmed = text.trim();
    return trimmed.isEmpty() ? fallback : trimmed;
}

// A number read from a file, brought into float's range so the conversion is always defined.
float toParameterValue (double value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    return std::isnan (value) ? std::numeric_limits<float>::quiet_NaN() : (float) juce::jlimit (-largest, largest, value);
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree) : parameterTree (tree) {}

PresetManager::CurrentPreset PresetManager::getCurrentPreset() const
{
    return getCurrentPresetAndGeneration().first;
}

std::pair<PresetManager::CurrentPreset, juce::uint64> PresetManager::getCurrentPresetAndGeneration() const
{
    const juce::ScopedLock sl (lock);
    return { { factoryPresetIndex, presetName, category, description, userPresetFile, factoryPreset }, recordGeneration };
}

const FactoryPreset* PresetManager::makeFactoryPresetCurrent (int index, bool withTexts)
{
    const auto& bank = getFactoryPresets();

    if (bank.empty())
        return nullptr;

    const int clamped = juce::jlimit (0, (int) bank.size() - 1, index);
    const auto& preset = bank[(size_t) clamped];
    const juce::ScopedLock sl (lock);
    factoryPresetIndex = clamped;
    ++recordGeneration;

    if (withTexts)
        takeFactoryPresetTexts (preset);

    return &preset;
}

void PresetManager::takeFactoryPresetTexts (const FactoryPreset& preset)
{
    const juce::ScopedLock sl (lock);
    presetName = preset.name;
    category = preset.category;
    description = preset.description;
    userPresetFile = juce::File();
    factoryPreset = true;
    ++recordGeneration;
}

void PresetManager::makeUserPresetCurrent (const juce::String& name, const juce::String& presetCategory,
                                           const juce::String& presetDescription, const juce::File& file,
                                           std::optional<juce::uint64> recordSeen)
{
    const juce::ScopedLock sl (lock);

    if (recordSeen.has_value() && *recordSeen != recordGeneration)
        return;

    ++recordGeneration;
    presetName = name;
    category = presetCategory;
    description = presetDescription;
    userPresetFile = file;
    factoryPreset = false;
}

void PresetManager::applyFactoryPreset (int index)
{
    // The index is current before the writes, the texts only after them. The lock is never held
    // while parameters are written: their listeners may read the record.
    if (const auto* preset = makeFactoryPresetCurrent (index, false))
    {
        applyParameterValues (preset->values);
        takeFactoryPresetTexts (*preset);
    }
}

void PresetManager::selectFactoryPreset (int index)
{
    makeFactoryPresetCurrent (index, true);
}

void PresetManager::applyPreviousFactoryPreset()
{
    const int size = (int) getFactoryPresets().size();

    if (size == 0)
        return;

    const int current = getFactoryPresetIndex();
    applyFactoryPreset ((current <= 0 ? size : current) - 1);
}

void PresetManager::applyNextFactoryPreset()
{
    const int size = (int) getFactoryPresets().size();

    if (size == 0)
        return;

    applyFactoryPreset ((getFactoryPresetIndex() + 1) % size);
}

void PresetManager::applyParameterValues (const std::vector<PresetParameterValue>& values)
{
    for (const auto& value : values)
        setPlainParameterValue (parameterTree, value.id, value.value);
}

juce::File PresetManager::getUserPresetFolder()
{
    return getApplicationDataFolder().getChildFile ("Orvel Audio Labs")
                                     .getChildFile ("Orvel Sonivera")
                                     .getChildFile ("Presets");
}

juce::Array<juce::File> PresetManager::getUserPresetFiles()
{
    juce::Array<juce::File> files;

    // JUCE's wildcards are case-sensitive on Linux; the extension is not.
    for (const auto& file : getUserPresetFolder().findChildFiles (juce::File::findFiles, false, "*"))
        if (file.hasFileExtension (presetExtension) && isRegularFile (file))
            files.add (file);

    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });

    return files;
}

// The stem cut to fit a file name with the extension and `suffix` after it. A file name holds at
// most 255 bytes, and the temporary file a save writes first adds to it (temporaryFileFor); long
// names in non-Latin scripts pass JUCE's 128-character limit and still exceed that.
static juce::String fitFileStem (juce::String stem, const juce::String& suffix)
{
    while (stem.getNumBytesAsUTF8() + suffix.getNumBytesAsUTF8() + presetExtension.getNumBytesAsUTF8()
           > maxFileNameBytes - temporaryNameBytes)
        stem = stem.dropLastCharacters (1);

    return stem.trimEnd();
}

juce::File PresetManager::getUserPresetFileForName (const juce::String& trimmedName)
{
    const auto folder = getUserPresetFolder();

    // Leading points would hide the file or climb out of the folder ("..").
    const auto stem = fitFileStem (juce::File::createLegalFileName (trimmedName).trimCharactersAtStart (". "), {});
    auto file = folder.getChildFile (stem).withFileExtension (presetExtension);

    if (stem.isEmpty() || file.getParentDirectory() != folder || file.getFileNameWithoutExtension().isEmpty())
        file = folder.getChildFile (untitledPresetName).withFileExtension (presetExtension);

    return file;
}

juce::File PresetManager::getNumberedUserPresetFile (const juce::String& trimmedName, int number)
{
    const auto first = getUserPresetFileForName (trimmedName);

    if (number <= 1)
        return first;

    const auto suffix = " " + juce::String (number);
    return first.getSiblingFile (fitFileStem (first.getFileNameWithoutExtension(), suffix) + suffix + presetExtension);
}

juce::ValueTree PresetManager::createPresetTree (const juce::String& name, const juce::String& presetCategory,
                                                 const juce::String& presetDescription) const
{
    juce::ValueTree preset ("SoniveraPreset");
    preset.setProperty ("plugin", "Orvel Sonivera", nullptr);
    preset.setProperty ("version", "1.0.0", nullptr);
    preset.setProperty ("presetName", name, nullptr);
    preset.setProperty ("category", presetCategory, nullptr);
    preset.setProperty ("author", "User", nullptr);
    preset.setProperty ("description", presetDescription, nullptr);

    juce::ValueTree values ("Parameters");

    for (const auto& id : getSoundParameterIds())
    {
        if (parameterTree.getParameter (id) == nullptr)
            continue;

        juce::ValueTree value ("Parameter");
        value.setProperty ("id", id, nullptr);
        value.setProperty ("value", (double) getPlainParameterValue (parameterTree, id), nullptr);
        values.appendChild (value, nullptr);
    }

    preset.appendChild (values, nullptr);
    return preset;
}

PresetManager::WriteOutcome PresetManager::writeUserPreset (const juce::File& file, const PresetTexts& written,
                                                            const PresetTexts& record, bool mayReplace,
                                                            std::optional<juce::uint64> recordSeen)
{
    const auto refuse = [&] (const juce::String& reason)
    {
        debugLog ("saveUserPreset refused: " + reason + ": " + file.getFullPathName());
        return WriteOutcome::failed;
    };

    if (! file.getParentDirectory().createDirectory())
        return refuse ("the folder cannot be made");

    const auto xml = createPresetTree (written.name, written.category, written.description).createXml();

    if (xml == nullptr)
        return refuse ("the preset cannot be written as XML");

    // Nothing is written that a load would refuse.
    const auto text = xml->toString();

    if (getWrittenAttributeValueBytes (written.name) > maxPresetNameBytes)
        return refuse ("the preset name would take more than " + juce::String (maxPresetNameBytes) + " bytes");

    if (const auto refusal = findReasonToRefuseXml (text); refusal.isNotEmpty())
        return refuse ("it could not be read back: " + refusal);

    switch (writeFileWhole (file, text, mayReplace))
    {
        case WriteResult::written:      break;
        case WriteResult::targetExists: return WriteOutcome::fileExists;
        case WriteResult::failed:       return refuse ("the file cannot be written");
    }

    makeUserPresetCurrent (record.name, record.category, record.description, file, recordSeen);
    return WriteOutcome::written;
}

bool PresetManager::saveUserPreset (const juce::String& name, const juce::String& presetCategory,
                                    const juce::String& presetDescription)
{
    const auto nameToSave = orDefault (name, untitledPresetName);

    // The file keeps the texts as passed, the record their trimmed or default form.
    return writeUserPreset (getUserPresetFileForName (nameToSave),
                            { nameToSave, presetCategory, presetDescription },
                            { nameToSave, orDefault (presetCategory, userCategory), orDefault (presetDescription, savedDescription) },
                            true)
        == WriteOutcome::written;
}

bool PresetManager::saveCurrentAsUserPreset()
{
    const auto [current, generation] = getCurrentPresetAndGeneration();

    // A user preset is saved into its own file, whatever that file is called, as it stands; unless
    // another preset has taken the file's place meanwhile.
    if (! current.isFactoryPreset && current.userPresetFile != juce::File())
    {
        juce::String refusal;
        const auto there = readUserPreset (current.userPresetFile, refusal);

        if (! there.isValid() || getPresetNameOf (there, current.userPresetFile) == current.presetName)
        {
            const PresetTexts texts { current.presetName, current.category, current.description };
            return writeUserPreset (current.userPresetFile, texts, texts, true, generation) == WriteOutcome::written;
        }
    }

    // Anything else becomes a new preset that never takes the place of another: a factory
    // preset's sound as "<name> User", or "<name> User 2", "<name> User 3" and so on, a user
    // preset under its own name, or with a number after it.
    auto base = orDefault (current.presetName, untitledPresetName);
    PresetTexts texts { {}, current.category, current.description };

    if (current.isFactoryPreset)
    {
        base << " User";
        texts.category = userCategory;
        texts.description = savedDescription;
    }

    for (int number = 1; number <= maxNumberedNames; ++number)
    {
        texts.name = number == 1 ? base : base + " " + juce::String (number);
        const auto file = getNumberedUserPresetFile (base, number);

        if (file.exists() || file.isSymbolicLink())
            continue;

        switch (writeUserPreset (file, texts, texts, false, generation))
        {
            case WriteOutcome::written:    return true;
            case WriteOutcome::fileExists: continue; // taken meanwhile by another process
            case WriteOutcome::failed:     return false;
        }
    }

    debugLog ("saveUserPreset refused: no free file name for " + base);
    return false;
}

juce::ValueTree PresetManager::readUserPreset (const juce::File& file, juce::String& refusal)
{
    juce::String text;
    refusal = readPresetFileText (file, text);

    if (refusal.isNotEmpty())
        return {};

    const auto xml = parseXmlSafely (text, refusal);

    if (xml == nullptr)
        return {};

    auto preset = juce::ValueTree::fromXml (*xml);

    if (! preset.hasType ("SoniveraPreset"))
    {
        refusal = "its root element is not SoniveraPreset";
        return {};
    }

    // A state keeps room for a name of this size beside its parameters.
    if (getWrittenAttributeValueBytes (getPresetNameOf (preset, file)) > maxPresetNameBytes)
    {
        refusal = "its preset name takes more than " + juce::String (maxPresetNameBytes) + " bytes";
        return {};
    }

    return preset;
}

juce::String PresetManager::getPresetNameOf (const juce::ValueTree& preset, const juce::File& file)
{
    return preset.hasProperty ("presetName") ? preset.getProperty ("presetName").toString()
                                             : file.getFileNameWithoutExtension();
}

bool PresetManager::loadUserPresetFile (const juce::File& file)
{
    juce::String refusal;
    const auto preset = readUserPreset (file, refusal);

    if (! preset.isValid())
    {
        debugLog ("loadUserPresetFile refused: " + refusal + ": " + file.getFullPathName());
        return false;
    }

    for (const auto& value : preset.getChildWithName ("Parameters"))
        setPlainParameterValue (parameterTree, value.getProperty ("id").toString(),
                                toParameterValue (value.getProperty ("value", 0.0)));

    makeUserPresetCurrent (getPresetNameOf (preset, file),
                           preset.getProperty ("category", userCategory).toString(),
                           preset.getProperty ("description", loadedDescription).toString(), file);
    return true;
}

void PresetManager::restoreSavedPreset (int index, const std::optional<juce::String>& savedName)
{
    const auto& bank = getFactoryPresets();

    if (bank.empty())
        return;

    const int clamped = juce::jlimit (0, (int) bank.size() - 1, index);

    if (! savedName.has_value() || *savedName == bank[(size_t) clamped].name)
    {
        selectFactoryPreset (clamped);
        return;
    }

    // The user preset of that name: its file when the folder still holds one, else the name alone.
    juce::String presetCategory = userCategory, presetDescription = savedDescription;
    const auto file = findUserPresetNamed (*savedName, presetCategory, presetDescription);

    const juce::ScopedLock sl (lock);
    ++recordGeneration;
    factoryPresetIndex = clamped;
    presetName = *savedName;
    category = presetCategory;
    description = presetDescription;
    userPresetFile = file;
    factoryPreset = false;
}

juce::File PresetManager::findUserPresetNamed (const juce::String& name, juce::String& presetCategory,
                                               juce::String& presetDescription)
{
    // The preset name each file gives, kept while the file keeps its size and time of change: a
    // restore may look through the whole folder, and hosts restore often (projects, undo).
    struct KnownFile
    {
        std::array<juce::int64, 4> version {};
        std::optional<juce::String> presetName; // none: the file does not load
    };

    static juce::CriticalSection knownFilesLock;
    static std::map<juce::String, KnownFile> knownFiles;

    const auto presetNameOf = [] (const juce::File& file)
    {
        const KnownFile now { versionOf (file), {} };

        {
            const juce::ScopedLock sl (knownFilesLock);

            if (const auto known = knownFiles.find (file.getFullPathName()); known != knownFiles.end() && known->second.version == now.version)
                return known->second.presetName;
        }

        auto entry = now;
        juce::String refusal;

        if (const auto preset = readUserPreset (file, refusal); preset.isValid())
            entry.presetName = getPresetNameOf (preset, file);

        const juce::ScopedLock sl (knownFilesLock);
        knownFiles[file.getFullPathName()] = entry;
        return entry.presetName;
    };

    // The file a save of that name writes comes first, then the others in list order.
    auto files = getUserPresetFiles();
    const auto ownFile = getUserPresetFileForName (orDefault (name, untitledPresetName));

    if (const int at = files.indexOf (ownFile); at > 0)
        files.move (at, 0);

    {
        // Files no longer in the folder are forgotten.
        std::set<juce::String> listed;

        for (const auto& file : files)
            listed.insert (file.getFullPathName());

        const juce::ScopedLock sl (knownFilesLock);

        for (auto known = knownFiles.begin(); known != knownFiles.end();)
            known = listed.count (known->first) > 0 ? std::next (known) : knownFiles.erase (known);
    }

    for (const auto& file : files)
    {
        if (presetNameOf (file) != name)
            continue;

        juce::String refusal;

        if (const auto preset = readUserPreset (file, refusal); preset.isValid() && getPresetNameOf (preset, file) == name)
        {
            presetCategory = preset.getProperty ("category", userCategory).toString();
            presetDescription = preset.getProperty ("description", loadedDescription).toString();
            return file;
        }
    }

    return {};
}

bool PresetManager::loadUserPresetByIndex (int index)
{
    const auto files = getUserPresetFiles();
    return juce::isPositiveAndBelow (index, files.size()) && loadUserPresetFile (files.getReference (index));
}

bool PresetManager::deleteCurrentUserPreset()
{
    const auto current = getCurrentPreset();
    const auto& file = current.userPresetFile;

    if (current.isFactoryPreset || file == juce::File() || ! file.existsAsFile() || ! file.hasFileExtension (presetExtension))
        return false;

    if (! file.deleteFile())
        return false;

    applyFactoryPreset (current.factoryPresetIndex);
    return true;
}

bool PresetManager::deletePresetFile (const juce::File& file)
{
    return file.hasFileExtension (presetExtension) && file.deleteFile();
}
