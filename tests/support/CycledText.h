#pragma once

#include <juce_core/juce_core.h>

// `count` characters cycling through the UTF-8 `sample`: texts of a given length in any script.
inline juce::String cycledText (const char* sample, int count)
{
    const auto characters = juce::String::fromUTF8 (sample);
    juce::String text;
    text.preallocateBytes ((size_t) count * 4);

    for (int i = 0; i < count; ++i)
        text << characters[i % characters.length()];

    return text;
}
