/*
 * Builds the boot log's path and appends lines to it with the standard library alone, so that it
 * works before and after JUCE's logging exists.
 */
#include "standalone/BootLog.h"

#include "engine/ApplicationDataFolder.h"

#include <cstdlib>
#include <fstream>

namespace
{
const char* const bootLogFileName = "OrvelSynthBoot.log";
} // namespace

std::filesystem::path getBootLogFile()
{
    if (const char* appData = std::getenv ("APPDATA"))
        return std::filesystem::path (appData) / "Orvel Labs" / "Orvel Sonivera" / "Logs" / bootLogFileName;

    // An empty full path means no application-data folder is known, so the current directory is
    // used instead.
    const auto folder = getApplicationDataFolder().getFullPathName().toStdString();

    if (! folder.empty())
        return std::filesystem::path (folder) / "Orvel Labs" / "Orvel Sonivera" / "Logs" / bootLogFileName;

    return std::filesystem::current_path() / bootLogFileName;
}

void writeBootLog (const std::string& line) noexcept
{
    try
    {
        const auto file = getBootLogFile();

        // A failure here throws, and the catch below turns it into a lost line.
        if (file.has_parent_path())
            std::filesystem::create_directories (file.parent_path());

        // Append mode keeps earlier runs' lines.
        std::ofstream stream (file, std::ios::out | std::ios::app);

        if (stream.is_open())
            stream << line << '\n';
    }
    catch (...)
    {
        // The boot log must never stop the program; the line is lost.
    }
}
