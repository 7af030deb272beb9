// The processor factory of a test build of the standalone program. Everything else in that
// build (entry point, boot log, application, window) is the shipped program's code from the shared
// library; only the processor is replaced by a fault, chosen through SONIVERA_STANDALONE_FAULT,
// that happens while the application's initialise creates the plug-in holder.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#if defined(__clang__)
 #define SONIVERA_FAULT_FRAME __attribute__ ((noinline, optnone, no_sanitize ("undefined")))
#else
 #define SONIVERA_FAULT_FRAME __attribute__ ((noipa, no_sanitize ("undefined")))
#endif

void standaloneFaultWriteThroughNull (volatile int* target);

// A real null write, kept out of line so that the faulting frame carries this name.
SONIVERA_FAULT_FRAME void standaloneFaultWriteThroughNull (volatile int* target)
{
    *target = 7;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    const char* fault = std::getenv ("SONIVERA_STANDALONE_FAULT");

    if (fault != nullptr && std::strcmp (fault, "crash") == 0)
    {
        volatile int* volatile target = nullptr;
        standaloneFaultWriteThroughNull (target);
    }

    if (fault != nullptr && std::strcmp (fault, "unknown-exception") == 0)
        throw 42;

    throw std::runtime_error ("processor could not be created\nsecond line of the reason");
}
