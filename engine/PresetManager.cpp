#include "engine/PresetManager.h"

#include "engine/ApplicationDataFolder.h"
#include "engine/DebugLog.h"
#include "engine/ParameterLayout.h"
#include "engine/SafeXmlParser.h"
#include "engine/UserPresetNameIndex.h"

#include <exception>
#include <limits>

namespace
{
const juce::String& presetExtension = UserPresetFileIO::extension;
const juce::String untitledPresetName { "Untitled Sonivera Patch" };
const juce::String savedDescription { "User preset saved from Sonivera." };
const juce::String loadedDescription { "User preset loaded from disk." };
const juce::String userCategory { "User" };

constexpr size_t maxFileNameBytes = 255, temporaryNameBytes = 32;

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

// A file name a state may record, and a restore takes: a bare preset file name, which can name
// nothing outside the folder (JUCE takes a name that starts with '~' for a path of its own, and
// one with ':' for a drive on Windows).
bool isRecordableFileName (const juce::String& name)
{
    if (name.isEmpty() || name.getNumBytesAsUTF8() > maxFileNameBytes || name == "." || name == ".."
        || name.startsWithChar ('~') || name.containsAnyOf ("/\\:") || ! name.endsWithIgnoreCase (presetExtension))
        return false;

    for (const auto c : name)
        if (c < 0x20 || c == 0x7f)
            return false;

    return true;
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree) : parameterTree (tree) {}

PresetManager::CurrentPreset PresetManager::getCurrentPreset() const
{
    const juce::ScopedLock sl (lock);
    return { factoryPresetIndex, presetName, category, description, userPresetFile, factoryPreset };
}

PresetManager::CurrentPreset PresetManager::getRecordToSave() const
{
    return getRecordToSaveAndGeneration().first;
}

std::pair<PresetManager::CurrentPreset, juce::uint64> PresetManager::getRecordToSaveAndGeneration() const
{
    const juce::ScopedLock sl (lock);
    auto record = incoming.value_or (CurrentPreset { factoryPresetIndex, presetName, category, description, userPresetFile, factoryPreset });

    if (changesInProgress > 0)
        record.userPresetFile = juce::File();

    return { record, recordGeneration };
}

void PresetManager::setRecord (const CurrentPreset& record)
{
    const juce::ScopedLock sl (lock);
    factoryPresetIndex = record.factoryPresetIndex;
    presetName = record.presetName;
    category = record.category;
    description = record.description;
    userPresetFile = record.userPresetFile;
    factoryPreset = record.isFactoryPreset;
    ++recordGeneration;
}

PresetManager::RecordChange::RecordChange (PresetManager& m, const std::optional<CurrentPreset>& record)
    : manager (m), exceptionsAtStart (std::uncaught_exceptions())
{
    const juce::ScopedLock sl (manager.lock);
    othersInProgress = manager.changesInProgress > 0;
    startedAs = ++manager.changesStarted;
    ++manager.changesInProgress;
    ++manager.recordGeneration;

    if (record.has_value())
        manager.incoming = record;
}

PresetManager::RecordChange::~RecordChange()
{
    const juce::ScopedLock sl (manager.lock);

    // Overlapped by another change, or cut short: the sound is no one preset's.
    if (othersInProgress || manager.changesStarted != startedAs || std::uncaught_exceptions() > exceptionsAtStart)
        manager.userPresetFile = juce::File();

    if (--manager.changesInProgress == 0)
        manager.incoming.reset();

    ++manager.recordGeneration;
}

// The bank's record at the index clamped into the bank, as a whole preset record; none for an
// empty bank.
static std::optional<PresetManager::CurrentPreset> factoryRecordAt (int index)
{
    const auto& bank = getFactoryPresets();

    if (bank.empty())
        return {};

    const int clamped = juce::jlimit (0, (int) bank.size() - 1, index);
    const auto& preset = bank[(size_t) clamped];
    return PresetManager::CurrentPreset { clamped, preset.name, preset.category, preset.description, {}, true };
}

void PresetManager::applyFactoryPreset (int index)
{
    const auto record = factoryRecordAt (index);

    if (! record.has_value())
        return;

    // The getters see the new index before the writes and its texts only after them. The lock is
    // never held while parameters are written: their listeners may read the record.
    const RecordChange change (*this, record);

    {
        const juce::ScopedLock sl (lock);
        factoryPresetIndex = record->factoryPresetIndex;
    }

    applyParameterValues (getFactoryPresets()[(size_t) record->factoryPresetIndex].values);

    // The index too: a restore that came between the two steps has been written over.
    setRecord (*record);
}

void PresetManager::selectFactoryPreset (int index)
{
    if (const auto record = factoryRecordAt (index))
        setRecord (*record);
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
        if (file.hasFileExtension (presetExtension) && UserPresetFileIO::isRegularFile (file))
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
                                                            std::optional<juce::uint64> recordSeen,
                                                            std::optional<UserPresetFileIO::Version> replacing)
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

    const auto pending = UserPresetFileIO::prepareWrite (file, text);

    if (pending == nullptr)
        return refuse ("the file cannot be written");

    {
        // The move and the record change are one step for anyone reading or changing the record.
        const juce::ScopedLock sl (lock);

        if (changesInProgress > 0 || (recordSeen.has_value() && *recordSeen != recordGeneration))
        {
            debugLog ("saveUserPreset refused: the preset or its sound changed while it was saved: " + file.getFullPathName());
            return WriteOutcome::recordChanged;
        }

        if (replacing.has_value() && UserPresetFileIO::versionOf (file) != *replacing)
            return WriteOutcome::fileTaken;

        switch (pending->moveIntoPlace (mayReplace))
        {
            case UserPresetFileIO::PendingWrite::Move::done:         break;
            case UserPresetFileIO::PendingWrite::Move::targetExists: return WriteOutcome::fileTaken;
            case UserPresetFileIO::PendingWrite::Move::failed:       return refuse ("the file cannot be written");
        }

        setRecord ({ factoryPresetIndex, record.name, record.category, record.description, file, false });
    }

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
    const auto [current, generation] = getRecordToSaveAndGeneration();

    if (current.isFactoryPreset || current.userPresetFile == juce::File())
        return saveAsNewUserPreset (current, generation);

    // A user preset is saved into its own file, whatever that file is called, as it stands: only
    // while that file still holds this preset, or while there is truly no file of that name.
    const auto& file = current.userPresetFile;
    const auto there = UserPresetFileIO::read (file);
    const PresetTexts texts { current.presetName, current.category, current.description };
    juce::String reason;

    if (there.preset.isValid())
    {
        const auto nameThere = UserPresetFileIO::getPresetNameOf (there.preset, file);

        if (nameThere == current.presetName)
        {
            switch (writeUserPreset (file, texts, texts, true, generation, there.version))
            {
                case WriteOutcome::written:       return true;
                case WriteOutcome::recordChanged: return false;
                case WriteOutcome::failed:        return false;
                case WriteOutcome::fileTaken:     reason = "it changed while the preset was saved"; break;
            }
        }
        else
        {
            reason = "it holds the preset " + nameThere.quoted();
        }
    }
    else if (there.absent)
    {
        switch (writeUserPreset (file, texts, texts, false, generation))
        {
            case WriteOutcome::written:       return true;
            case WriteOutcome::recordChanged: return false;
            case WriteOutcome::failed:        return false;
            case WriteOutcome::fileTaken:     reason = "another file of that name appeared while the preset was saved"; break;
        }
    }
    else
    {
        reason = there.refusal;
    }

    // Whatever sits there now is not known to be this preset: it stays, and this becomes a new file.
    debugLog ("saveUserPreset keeps " + file.getFullPathName() + " and saves a new file: " + reason);
    return saveAsNewUserPreset (current, generation);
}

// A new preset that never takes the place of another: a factory preset's sound as "<name> User",
// or "<name> User 2", "<name> User 3" and so on, a user preset under its own name, or with a
// number after it.
bool PresetManager::saveAsNewUserPreset (const CurrentPreset& current, juce::uint64 generation)
{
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
            case WriteOutcome::written:       return true;
            case WriteOutcome::fileTaken:     continue; // taken meanwhile by another process
            case WriteOutcome::recordChanged: return false;
            case WriteOutcome::failed:        return false;
        }
    }

    debugLog ("saveUserPreset refused: no free file name for " + base);
    return false;
}

bool PresetManager::loadUserPresetFile (const juce::File& file)
{
    const auto read = UserPresetFileIO::read (file);
    const auto& preset = read.preset;

    if (! preset.isValid())
    {
        debugLog ("loadUserPresetFile refused: " + read.refusal + ": " + file.getFullPathName());
        return false;
    }

    auto record = getCurrentPreset();
    record.presetName = UserPresetFileIO::getPresetNameOf (preset, file);
    record.category = preset.getProperty ("category", userCategory).toString();
    record.description = preset.getProperty ("description", loadedDescription).toString();
    record.userPresetFile = file;
    record.isFactoryPreset = false;

    const RecordChange change (*this, record);

    for (const auto& value : preset.getChildWithName ("Parameters"))
        setPlainParameterValue (parameterTree, value.getProperty ("id").toString(),
                                toParameterValue (value.getProperty ("value", 0.0)));

    // The index as it is now: a load leaves it as it finds it.
    record.factoryPresetIndex = getFactoryPresetIndex();
    setRecord (record);
    return true;
}

juce::String PresetManager::getRecordedFileName (const CurrentPreset& record)
{
    const auto& file = record.userPresetFile;

    if (record.isFactoryPreset || file == juce::File() || file.getParentDirectory() != getUserPresetFolder()
        || ! isRecordableFileName (file.getFileName()))
        return {};

    return file.getFileName();
}

// The file in the folder that a state's recorded name stands for, or none.
static juce::File recordedFileIn (const juce::File& folder, const juce::String& name)
{
    if (! isRecordableFileName (name))
        return {};

    const auto file = folder.getChildFile (name);
    return file.getParentDirectory() == folder && file.getFileName() == name ? file : juce::File();
}

void PresetManager::restoreSavedPreset (int index, const std::optional<juce::String>& savedName,
                                        const std::optional<juce::String>& recordedFileName)
{
    const auto factory = factoryRecordAt (index);

    if (! factory.has_value())
        return;

    if (! savedName.has_value())
        return setRecord (*factory);

    const CurrentPreset nameAlone { factory->factoryPresetIndex, *savedName, userCategory, savedDescription, {}, false };

    // The user preset in a file, read whole as a load reads it, when the file holds a preset of the
    // saved name; else why not.
    enum class Holds { thePreset, another, nothing, unknown };

    const auto userPresetIn = [&] (const juce::File& file, CurrentPreset& record)
    {
        const auto there = UserPresetFileIO::read (file);

        if (! there.preset.isValid())
            return there.absent ? Holds::nothing : Holds::unknown;

        if (UserPresetFileIO::getPresetNameOf (there.preset, file) != *savedName)
            return Holds::another;

        record = { factory->factoryPresetIndex, *savedName, there.preset.getProperty ("category", userCategory).toString(),
                   there.preset.getProperty ("description", loadedDescription).toString(), file, false };
        return Holds::thePreset;
    };

    CurrentPreset restored = nameAlone;

    // The file the state recorded, while it holds the preset. One that cannot be read now may
    // still be the preset's: then no other file is taken for it.
    if (const auto recorded = recordedFileIn (getUserPresetFolder(), recordedFileName.value_or (juce::String()));
        recorded != juce::File())
    {
        switch (userPresetIn (recorded, restored))
        {
            case Holds::thePreset: return setRecord (restored);
            case Holds::unknown:   return setRecord (nameAlone);
            case Holds::another:
            case Holds::nothing:   break;
        }
    }

    if (*savedName == factory->presetName)
        return setRecord (*factory);

    // A state that says its user preset had no file (its sound was a mix of two, or its file was
    // gone) names no file for it either.
    if (recordedFileName.has_value() && recordedFileName->isEmpty())
        return setRecord (nameAlone);

    // Else the one file of the folder that holds a preset of that name: of two, or where a file
    // could not be read, any could be the one.
    const auto found = UserPresetNameIndex::findFilesNamed (getUserPresetFiles(), *savedName);

    if (found.everyFileRead && found.files.size() == 1 && userPresetIn (found.files.getFirst(), restored) == Holds::thePreset)
        return setRecord (restored);

    setRecord (nameAlone);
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

    // Only the preset the user is on: a file that no longer holds it, or cannot be read, stays.
    const auto there = UserPresetFileIO::read (file);
    const auto reason = ! there.preset.isValid() ? there.refusal
                      : UserPresetFileIO::getPresetNameOf (there.preset, file) != current.presetName
                          ? "it holds the preset " + UserPresetFileIO::getPresetNameOf (there.preset, file).quoted()
                      : UserPresetFileIO::versionOf (file) != there.version ? juce::String ("it changed while it was read")
                                                                             : juce::String();

    if (reason.isNotEmpty())
    {
        debugLog ("deleteCurrentUserPreset keeps " + file.getFullPathName() + ": " + reason);
        return false;
    }

    if (! file.deleteFile())
        return false;

    applyFactoryPreset (current.factoryPresetIndex);
    return true;
}

bool PresetManager::deletePresetFile (const juce::File& file)
{
    return file.hasFileExtension (presetExtension) && file.deleteFile();
}
