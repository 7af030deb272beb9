#include "engine/CaldrinAudioProcessor.h"
#include "engine/ParameterLayout.h"

#include <juce_events/juce_events.h>

#include <iostream>

// Saves one user preset from a process of its own, the way a second copy of the plug-in or the
// standalone program would: PresetWriter <name> <filter cutoff in Hz>. Prints the file written.
int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: PresetWriter <name> <cutoff>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    bool saved = false;

    {
        CaldrinAudioProcessor processor;
        setPlainParameterValue (processor.parameters, "filter.cutoff", juce::String (argv[2]).getFloatValue());
        saved = processor.presetManager.saveUserPreset (juce::String::fromUTF8 (argv[1]), "Cross",
                                                        "Written by another process.");

        if (saved)
            std::cout << processor.presetManager.getUserPresetFile().getFullPathName() << std::endl;
    }

    return saved ? 0 : 1;
}
