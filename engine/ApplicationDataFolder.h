#pragma once

#include <juce_core/juce_core.h>

// The user's application-data folder: where the debug log, the user presets and the standalone
// settings live. On Linux this is $XDG_CONFIG_HOME when it names an absolute folder, else
// ~/.config (JUCE 7 itself only looks at ~/.config/user-dirs.dirs).
juce::File getApplicationDataFolder();
