/*
 * Returns the user's application-data folder: an absolute $XDG_CONFIG_HOME when it is set, else
 * JUCE's own location.
 */
#include "engine/ApplicationDataFolder.h"

#include <cstdlib>

juce::File getApplicationDataFolder()
{
    if (const char* configHome = std::getenv ("XDG_CONFIG_HOME"))
    {
        const juce::String path = juce::String::fromUTF8 (configHome);

        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
