#include "engine/CaldrinAudioProcessor.h"
#include "engine/ParameterLayout.h"

#include <juce_events/juce_events.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

// Saves one user preset from a process of its own, the way a second copy of the plug-in or the
// standalone program would: PresetWriter <name> <filter cutoff in Hz>. Prints the file written.
// With a third argument "crash", the process is killed by the system as the save writes its
// first byte (a file size limit of 0 with SIGXFSZ's default action), like a save cut off by a
// crash; it prints "saving" before the save, and what the save returned if it ever does.
int main (int argc, char** argv)
{
    const bool crash = argc == 4 && std::string (argv[3]) == "crash";

    if (argc != 3 && ! crash)
    {
        std::cerr << "usage: PresetWriter <name> <cutoff> [crash]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    bool saved = false;

    {
        CaldrinAudioProcessor processor;
        setPlainParameterValue (processor.parameters, "filter.cutoff", juce::String (argv[2]).getFloatValue());

        if (crash)
        {
            const rlimit none {};
            setrlimit (RLIMIT_CORE, &none);
            std::signal (SIGXFSZ, SIG_DFL);
            std::cout << "saving" << std::endl;
            setrlimit (RLIMIT_FSIZE, &none);
            const bool result = processor.presetManager.saveUserPreset (juce::String::fromUTF8 (argv[1]), "Cross",
                                                                        "Written by another process.");
            std::cout << "save returned " << result << std::endl;
            std::_Exit (3);
        }

        saved = processor.presetManager.saveUserPreset (juce::String::fromUTF8 (argv[1]), "Cross",
                                                        "Written by another process.");

        if (saved)
            std::cout << processor.presetManager.getUserPresetFile().getFullPathName() << std::endl;
    }

    return saved ? 0 : 1;
}
