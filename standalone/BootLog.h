#pragma once

#include <filesystem>
#include <string>

// The standalone program's boot log: one plain line per call, written with the standard library
// alone so that it records the start and end of every run even when JUCE or the debug log never
// came up.

// APPDATA when it is set (as on Windows); otherwise the application-data folder that the debug
// log uses; the current directory only when neither is known.
std::filesystem::path getBootLogFile();

// Appends the line and a line feed. Never throws: a line that cannot be written is lost.
void writeBootLog (const std::string& line) noexcept;
