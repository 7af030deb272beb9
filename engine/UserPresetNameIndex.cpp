#include "engine/UserPresetNameIndex.h"

#include "engine/UserPresetFileIO.h"

#include <map>
#include <optional>
#include <set>

namespace
{
struct KnownName
{
    UserPresetFileIO::Version version {};
    juce::String presetName;
};

juce::CriticalSection knownNamesLock;
std::map<juce::String, KnownName> knownNames; // by full path

// The file's preset name, as a load would give it; none when it holds no preset, or, with
// `unreadable` set, when it could not be opened or read.
std::optional<juce::String> presetNameOf (const juce::File& file, bool& unreadable)
{
    const auto path = file.getFullPathName();
    const auto now = UserPresetFileIO::versionOf (file);

    {
        const juce::ScopedLock sl (knownNamesLock);

        if (const auto known = knownNames.find (path); known != knownNames.end() && known->second.version == now)
            return known->second.presetName;
    }

    const auto read = UserPresetFileIO::readPresetName (file);
    unreadable = read.unreadable;
    const juce::ScopedLock sl (knownNamesLock);

    if (! read.presetName.has_value())
    {
        knownNames.erase (path);
        return {};
    }

    // Kept under the version the name was read from; a file changed since then is read again.
    knownNames[path] = { read.version, *read.presetName };
    return read.presetName;
}
} // namespace

UserPresetNameIndex::Found UserPresetNameIndex::findFilesNamed (const juce::Array<juce::File>& folderFiles, const juce::String& name)
{
    {
        // Files no longer in the folder are forgotten.
        std::set<juce::String> listed;

        for (const auto& file : folderFiles)
            listed.insert (file.getFullPathName());

        const juce::ScopedLock sl (knownNamesLock);

        for (auto known = knownNames.begin(); known != knownNames.end();)
            known = listed.count (known->first) > 0 ? std::next (known) : knownNames.erase (known);
    }

    Found found;

    for (const auto& file : folderFiles)
    {
        bool unreadable = false;

        if (presetNameOf (file, unreadable) == name)
            found.files.add (file);

        found.everyFileRead = found.everyFileRead && ! unreadable;
    }

    return found;
}
