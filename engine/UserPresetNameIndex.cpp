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

std::optional<juce::String> presetNameOf (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const auto now = UserPresetFileIO::versionOf (file);

    {
        const juce::ScopedLock sl (knownNamesLock);

        if (const auto known = knownNames.find (path); known != knownNames.end() && known->second.version == now)
            return known->second.presetName;
    }

    juce::String refusal;
    UserPresetFileIO::Version version {};
    const auto name = UserPresetFileIO::readPresetName (file, refusal, &version);

    const juce::ScopedLock sl (knownNamesLock);

    if (! name.has_value())
    {
        knownNames.erase (path);
        return {};
    }

    // Kept under the version the name was read from; a file changed since then is read again.
    knownNames[path] = { version, *name };
    return name;
}
} // namespace

juce::Array<juce::File> UserPresetNameIndex::findFilesNamed (const juce::Array<juce::File>& folderFiles, const juce::String& name)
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

    juce::Array<juce::File> named;

    for (const auto& file : folderFiles)
        if (presetNameOf (file) == name)
            named.add (file);

    return named;
}
