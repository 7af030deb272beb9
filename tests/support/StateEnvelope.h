#pragma once

#include <juce_core/juce_core.h>

#include <string>

// JUCE's binary envelope around a state's XML text, as getStateInformation writes it: the magic
// "VC2!", the text's length (both little-endian), the text and a 0 byte.
inline std::string wrapInStateEnvelope (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) 0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return { static_cast<const char*> (out.getData()), out.getDataSize() };
}
