/*
 * Keeps one file logger per process behind a lock and sends debugLog messages through juce::Logger
 * with a timestamp. The first debugLog, or an explicit initialiseLogger, creates the log folder
 * and opens the file. It then installs crashHandler in the crash signal chain and writes a block
 * of executable and system details. shutdownLogger closes the log, and the next debugLog opens it
 * again. crashHandler appends directly to the log file rather than going through the logger.
 */
#include "engine/DebugLog.h"

#include "engine/ApplicationDataFolder.h"
#include "engine/CrashBacktrace.h"
#include "engine/CrashSignalChain.h"

#include <atomic>
#include <cstdlib>
#include <memory>

namespace
{
// Passed to FileLogger as the size limit applied when the file is opened, so an existing log above
// 1 MiB is cut down first.
constexpr juce::int64 maxInitialLogBytes = 1024 * 1024;

// Owns the process's logger and detaches it from juce::Logger before deleting it at exit,
// so nothing can write through a dangling logger while statics are torn down.
struct LoggerHolder
{
    ~LoggerHolder() { release(); }

    void open (const juce::File& file)
    {
        // The previous logger is released first so it is detached from juce::Logger before it is
        // destroyed.
        release();
        logger = std::make_unique<juce::FileLogger> (file, "Orvel Sonivera debug log", maxInitialLogBytes);
        juce::Logger::setCurrentLogger (logger.get());
        isOpen = true;
    }

    void release()
    {
        isOpen = false;

        if (logger != nullptr && juce::Logger::getCurrentLogger() == logger.get())
            juce::Logger::setCurrentLogger (nullptr);

        logger.reset();
    }

    std::unique_ptr<juce::FileLogger> logger;
    std::atomic<bool> isOpen { false }; // read by writers without the lock
};

LoggerHolder debugFileLogger;
juce::CriticalSection debugLogLock;

} // namespace

juce::File getLogFile()
{
    return getApplicationDataFolder().getChildFile ("Orvel Labs")
                                     .getChildFile ("Orvel Sonivera")
                                     .getChildFile ("Logs")
                                     .getChildFile ("OrvelSynth.log");
}

juce::String makeTimestamp()
{
    const auto now = juce::Time::getCurrentTime();
    return now.formatted ("%Y-%m-%d %H:%M:%S") + "." + juce::String (now.getMilliseconds()).paddedLeft ('0', 3);
}

void initialiseLogger()
{
    const juce::ScopedLock lock (debugLogLock);

    // The check is repeated under the lock so two threads racing on their first debugLog open the
    // log only once; debugLog's own check runs without the lock.
    if (debugFileLogger.isOpen)
        return;

    const auto logFile = getLogFile();
    logFile.getParentDirectory().createDirectory();

    debugFileLogger.open (logFile);
    installCrashSignalChain (crashHandler);

    // isOpen is already true here, so these calls go straight to writing and do not re-enter
    // initialiseLogger.
    debugLog ("Logger initialised");
    debugLog ("Executable: " + juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());
    debugLog ("Log file: " + logFile.getFullPathName());
    debugLog ("JUCE version: " + juce::SystemStats::getJUCEVersion());
    debugLog ("OS: " + juce::SystemStats::getOperatingSystemName());
}

void debugLog (const juce::String& message)
{
    if (! debugFileLogger.isOpen)
        initialiseLogger();

    juce::Logger::writeToLog (makeTimestamp() + " | " + message);
}

void shutdownLogger()
{
    // Written before the lock is taken and the logger released, so this last line still reaches
    // the file.
    debugLog ("Logger shutdown");

    const juce::ScopedLock lock (debugLogLock);
    debugFileLogger.release();
}

void crashHandler (void*)
{
    // The whole block is built first and then written with a single appendText call.
    const juce::String block = makeTimestamp() + " | CRASH HANDLER INVOKED\n" + makeCrashBacktrace() + "\n";
    getLogFile().appendText (block, false, false, "\n");
}
