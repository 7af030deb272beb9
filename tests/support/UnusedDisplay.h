#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The name of an X display that no server answers, for running a program as it runs where there
// is no display. Leaving DISPLAY out is not enough: JUCE then connects to ":0", which answers on
// every Linux desktop.

namespace unused_display_detail
{
// A server on display n holds a lock file, a socket file, Linux's abstract socket of the same
// name (visible across mount namespaces) or TCP port 6000 + n; Xlib tries the sockets and may
// fall back to that port on localhost.
inline bool displayIsTaken (int number)
{
    const auto n = juce::String (number);

    if (juce::File ("/tmp/.X" + n + "-lock").exists() || juce::File ("/tmp/.X11-unix/X" + n).exists())
        return true;

    juce::StringArray unixSockets;
    unixSockets.addLines (juce::File ("/proc/net/unix").loadFileAsString());

    for (const auto& line : unixSockets)
        if (line.endsWith (" @/tmp/.X11-unix/X" + n))
            return true;

    // Listening sockets: "sl local_address rem_address st ...", the port in hex after the colon,
    // state 0A.
    const auto port = juce::String::toHexString (6000 + number).toUpperCase().paddedLeft ('0', 4);

    for (const auto* table : { "/proc/net/tcp", "/proc/net/tcp6" })
    {
        juce::StringArray lines;
        lines.addLines (juce::File (table).loadFileAsString());

        for (const auto& line : lines)
        {
            const auto fields = juce::StringArray::fromTokens (line, false);

            if (fields.size() > 3 && fields[1].endsWith (":" + port) && fields[3] == "0A")
                return true;
        }
    }

    return false;
}
} // namespace unused_display_detail

// ":n" for the first display number from 4000 on that nothing serves (a local name, so no host
// name lookup).
inline std::string unusedDisplayName()
{
    int number = 4000;

    while (number < 5000 && unused_display_detail::displayIsTaken (number))
        ++number;

    return ":" + std::to_string (number);
}
