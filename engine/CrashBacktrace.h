#pragma once

#include <juce_core/juce_core.h>

// The calling thread's stack, one line per frame whose function can be named:
// "index: module: symbol + 0xoffset", each line ending in "\n". Frames are numbered over all
// captured frames, so unnamed ones leave gaps. Functions hidden from the dynamic symbol table
// (JUCE builds with hidden visibility) are looked up in the module's own ELF symbol table.
juce::String makeCrashBacktrace();
