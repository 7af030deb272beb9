#pragma once

#include <juce_core/juce_core.h>

// The preset names of the files in the user preset folder, for a restore that looks a preset up by
// its name. Each file is read only as far as its name, and each name read is kept for as long as
// the file stays as it was, since hosts restore often (projects, undo); a file that could not be
// read is tried again next time. Shared by every processor of the process; any thread may call it.
class UserPresetNameIndex
{
public:
    struct Found
    {
        juce::Array<juce::File> files; // in the order given
        bool everyFileRead = true;     // false when a file could not be opened or read
    };

    // The files among `folderFiles` (the folder's whole list) that hold a preset of that name.
    static Found findFilesNamed (const juce::Array<juce::File>& folderFiles, const juce::String& name);
};
