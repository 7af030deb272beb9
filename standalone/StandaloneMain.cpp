#include "standalone/BootLog.h"
#include "standalone/OrvelStandaloneApp.h"
#include "standalone/QuitSignals.h"

#include <exception>
#include <string>

// The application factory that JUCE's main calls; JUCE owns the object from then on.
juce::JUCEApplicationBase* createStandaloneApp();

juce::JUCEApplicationBase* createStandaloneApp()
{
    return new juce::OrvelStandaloneApp();
}

// The program's own entry point (WinMain on Windows): the boot log records the start, the result
// and any exception that escapes JUCE's main, even when the debug log never opened.
int main (int argc, char* argv[])
{
    writeBootLog ("WinMain entered");

    // A quit signal that arrives while JUCE is still starting waits in the pipe for the
    // application instead of ending the process with its state unsaved.
    installQuitSignalHandlers();

    juce::JUCEApplicationBase::createInstance = &createStandaloneApp;

    try
    {
        const int result = juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
        writeBootLog ("JUCE main returned " + std::to_string (result));
        return result;
    }
    catch (const std::exception& e)
    {
        writeBootLog (std::string ("Unhandled std::exception before JUCE logger: ") + e.what());
        return 1;
    }
    catch (...)
    {
        writeBootLog ("Unhandled unknown exception before JUCE logger");
        return 1;
    }
}
