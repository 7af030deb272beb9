#include "engine/PresetManager.h"

#include "engine/ApplicationDataFolder.h"
#include "engine/ParameterLayout.h"
#include "engine/SafeXmlParser.h"

#include <limits>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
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

// Writes the text to a temporary file beside the target and replaces the target only when every
// byte reached the disk, so a failed write (disk full, file size limit) keeps an earlier file whole.
// JUCE's own XmlElement::writeTo does not notice a short write.
bool writeFileReplacingWhole (const juce::File& target, const juce::String& text)
{
    const juce::TemporaryFile temporary (target, temporaryFileFor (target));
    const auto bytes = text.getNumBytesAsUTF8();

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! out.write (text.toRawUTF8(), bytes))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.getFile().getSize() == (juce::int64) bytes && temporary.overwriteTargetFileWithTemporary();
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

// The text of a preset file, decoded as juce::File::loadFileAsString decodes it; false for anything
// but a regular file of at most maxXmlDocumentBytes. The file is opened without waiting and checked
// once open, so nothing put in its place meanwhile can block the caller.
bool readPresetFileText (const juce::File& file, juce::String& text)
{
    juce::MemoryBlock data;

   #if JUCE_WINDOWS
    if (! file.existsAsFile() || file.getSize() > maxXmlDocumentBytes || ! file.loadFileAsData (data))
        return false;
   #else
    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
        return false;

    struct stat info {};
    bool complete = ::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxXmlDocumentBytes;

    if (complete)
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
                complete = count == 0;
                break;
            }

            length += (size_t) count;

            if (length == data.getSize())
            {
                complete = false;
                break;
            }
        }

        data.setSize (length);
    }

    ::close (descriptor);

    if (! complete)
        return false;
   #endif

    text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
    return true;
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
    const juce::ScopedLock sl (lock);
    return { factoryPresetIndex, presetName, category, description, userPresetFile, factoryPreset };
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
}

void PresetManager::makeUserPresetCurrent (const juce::String& name, const juce::String& presetCategory,
                                           const juce::String& presetDescription, const juce::File& file)
{
    const juce::ScopedLock sl (lock);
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

juce::File PresetManager::getUserPresetFileForName (const juce::String& trimmedName)
{
    const auto folder = getUserPresetFolder();

    // Leading points would hide the file or climb out of the folder ("..").
    auto stem = juce::File::createLegalFileName (trimmedName).trimCharactersAtStart (". ");

    // A file name holds at most 255 bytes, and the temporary file a save writes first adds to it
    // (temporaryFileFor); long names in non-Latin scripts pass JUCE's 128-character limit and still exceed that.
    while (stem.getNumBytesAsUTF8() + presetExtension.getNumBytesAsUTF8() > maxFileNameBytes - temporaryNameBytes)
        stem = stem.dropLastCharacters (1);

    stem = stem.trimEnd();
    auto file = folder.getChildFile (stem).withFileExtension (presetExtension);

    if (stem.isEmpty() || file.getParentDirectory() != folder || file.getFileNameWithoutExtension().isEmpty())
        file = folder.getChildFile (untitledPresetName).withFileExtension (presetExtension);

    return file;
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

bool PresetManager::saveUserPreset (const juce::String& name, const juce::String& presetCategory,
                                    const juce::String& presetDescription)
{
    if (! getUserPresetFolder().createDirectory())
        return false;

    const auto nameToSave = orDefault (name, untitledPresetName);
    const auto file = getUserPresetFileForName (nameToSave);
    const auto xml = createPresetTree (nameToSave, presetCategory, presetDescription).createXml();

    if (xml == nullptr || ! writeFileReplacingWhole (file, xml->toString()))
        return false;

    makeUserPresetCurrent (nameToSave, orDefault (presetCategory, userCategory),
                           orDefault (presetDescription, savedDescription), file);
    return true;
}

bool PresetManager::saveCurrentAsUserPreset()
{
    const auto current = getCurrentPreset();
    auto name = orDefault (current.presetName, untitledPresetName);

    if (current.isFactoryPreset)
        name << " User";

    return saveUserPreset (name, userCategory, savedDescription);
}

bool PresetManager::loadUserPresetFile (const juce::File& file)
{
    juce::String text;

    if (! readPresetFileText (file, text))
        return false;

    const auto xml = parseXmlSafely (text);

    if (xml == nullptr)
        return false;

    const auto preset = juce::ValueTree::fromXml (*xml);

    if (! preset.hasType ("SoniveraPreset"))
        return false;

    for (const auto& value : preset.getChildWithName ("Parameters"))
        setPlainParameterValue (parameterTree, value.getProperty ("id").toString(),
                                toParameterValue (value.getProperty ("value", 0.0)));

    makeUserPresetCurrent (preset.hasProperty ("presetName") ? preset.getProperty ("presetName").toString()
                                                             : file.getFileNameWithoutExtension(),
                           preset.getProperty ("category", userCategory).toString(),
                           preset.getProperty ("description", loadedDescription).toString(), file);
    return true;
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
