#include "engine/DebugLog.h"

#include "engine/ApplicationDataFolder.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace
{
constexpr juce::int64 maxInitialLogBytes = 1024 * 1024;
constexpr int maxBacktraceFrames = 128;

// Owns the process's logger and detaches it from juce::Logger before deleting it at exit,
// so nothing can write through a dangling logger while statics are torn down.
struct LoggerHolder
{
    ~LoggerHolder() { release(); }

    void open (const juce::File& file)
    {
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

juce::String getModuleName (const char* path)
{
    if (path == nullptr || *path == 0)
        return {};

    return juce::File::createFileWithoutCheckingPath (juce::String::fromUTF8 (path)).getFileName();
}

juce::String demangle (const char* symbol)
{
    int status = -1;
    std::unique_ptr<char, decltype (&std::free)> demangled (abi::__cxa_demangle (symbol, nullptr, nullptr, &status),
                                                             &std::free);
    return status == 0 && demangled != nullptr ? juce::String::fromUTF8 (demangled.get())
                                               : juce::String::fromUTF8 (symbol);
}

// One line per frame whose symbol resolves: "index: module: symbol + 0xoffset".
juce::String makeBacktrace()
{
    void* frames[maxBacktraceFrames];
    const int count = backtrace (frames, maxBacktraceFrames);
    juce::String text;

    for (int i = 0; i < count; ++i)
    {
        Dl_info info {};

        if (dladdr (frames[i], &info) == 0 || info.dli_sname == nullptr || info.dli_saddr == nullptr)
            continue;

        const auto offset = (juce::pointer_sized_uint) frames[i] - (juce::pointer_sized_uint) info.dli_saddr;
        const auto module = getModuleName (info.dli_fname);

        text << i << ": ";

        if (module.isNotEmpty())
            text << module << ": ";

        text << demangle (info.dli_sname) << " + 0x" << juce::String::toHexString ((juce::int64) offset) << "\n";
    }

    return text;
}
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

    if (debugFileLogger.isOpen)
        return;

    const auto logFile = getLogFile();
    logFile.getParentDirectory().createDirectory();

    debugFileLogger.open (logFile);
    juce::SystemStats::setApplicationCrashHandler (crashHandler);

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
    debugLog ("Logger shutdown");

    const juce::ScopedLock lock (debugLogLock);
    debugFileLogger.release();
}

void crashHandler (void*)
{
    const juce::String block = makeTimestamp() + " | CRASH HANDLER INVOKED\n" + makeBacktrace() + "\n";
    getLogFile().appendText (block, false, false, "\n");
}
