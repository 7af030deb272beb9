// A program that opens the debug log and then crashes for real; the test runs it as a child
// process and reads the crash block that the handler appended.
//
//   SoniveraCrashChild EARLIER FAULT [SETUP]
//
// EARLIER is what the program installs for the fault's signal before the log opens, the way a
// host does before it loads a plug-in: "none", "plain" (a handler without SA_SIGINFO), "siginfo"
// (with it) or "ignore". Both handlers write one line to stderr and then end the process by the
// signal. FAULT is "segv" (a null write), "raise" (raise (SIGABRT)) or "queue" (SIGABRT sent to
// the process with sigqueue and a value). SETUP is "once" (the log opened once), "reopen"
// (opened, shut down and opened again), "module" (opened inside a module that is then unloaded)
// or "failing-report" (opened once, and the first allocation after the fault aborts, the way a
// heap corrupted by the crash makes the report itself crash).

#include "engine/DebugLog.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <unistd.h>

// Each fault sits in a function of its own that the compiler must keep out of line and unchanged,
// so the faulting frame carries its name. The null write is a real one: no sanitizer check first.
#if defined(__clang__)
 #define SONIVERA_CRASH_FRAME __attribute__ ((noinline, optnone, no_sanitize ("undefined")))
#else
 #define SONIVERA_CRASH_FRAME __attribute__ ((noipa, no_sanitize ("undefined")))
#endif

void crashChildWriteThroughNull (volatile int* target);
void crashChildAbort();
void crashChildQueueAbort();

SONIVERA_CRASH_FRAME void crashChildWriteThroughNull (volatile int* target)
{
    *target = 42;
}

static volatile int signalReturned = 0;

// raise and sigqueue, unlike abort, may return: the calls are not tail jumps, so their return
// addresses stay inside these functions' symbols.
SONIVERA_CRASH_FRAME void crashChildAbort()
{
    std::raise (SIGABRT);
    signalReturned = 1;
}

SONIVERA_CRASH_FRAME void crashChildQueueAbort()
{
    sigval value {};
    value.sival_int = 1234;
    ::sigqueue (::getpid(), SIGABRT, value);
    signalReturned = 1;
}

static volatile bool allocationAborts = false;

// Allocations go through here, so the report's first one can be made to fail.
void* operator new (std::size_t size)
{
    if (allocationAborts)
        std::abort();

    if (void* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void operator delete (void* memory) noexcept
{
    std::free (memory);
}

void operator delete[] (void* memory) noexcept
{
    std::free (memory);
}

void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

void operator delete[] (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

namespace
{
void writeLine (const char* text)
{
    [[maybe_unused]] const auto written = ::write (STDERR_FILENO, text, std::strlen (text));
}

// What a host's own handler typically does last: restore the default action and raise the signal
// again, which arrives as soon as this handler returns.
void endBySignal (int signalNumber)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction (signalNumber, &fallback, nullptr);
    ::raise (signalNumber);
}

extern "C" void earlierPlainHandler (int signalNumber)
{
    char line[128];
    std::snprintf (line, sizeof (line), "earlier handler: signal=%d\n", signalNumber);
    writeLine (line);
    endBySignal (signalNumber);
}

extern "C" void earlierSiginfoHandler (int signalNumber, siginfo_t* info, void* context)
{
    char line[256];

    if (signalNumber == SIGSEGV)
        std::snprintf (line, sizeof (line), "earlier handler: signal=%d code=%d addr=%p context=%s\n", signalNumber,
                       info->si_code, info->si_addr, context != nullptr ? "set" : "missing");
    else
        std::snprintf (line, sizeof (line), "earlier handler: signal=%d code=%d sender=%s value=%d context=%s\n", signalNumber,
                       info->si_code, info->si_pid == ::getpid() ? "self" : "other",
                       info->si_code == SI_QUEUE ? info->si_value.sival_int : 0, context != nullptr ? "set" : "missing");

    writeLine (line);
    endBySignal (signalNumber);
}

void installEarlierAction (const char* kind, int signalNumber)
{
    struct sigaction action {};
    sigemptyset (&action.sa_mask);

    if (std::strcmp (kind, "plain") == 0)
    {
        action.sa_handler = earlierPlainHandler;
    }
    else if (std::strcmp (kind, "siginfo") == 0)
    {
        action.sa_sigaction = earlierSiginfoHandler;
        action.sa_flags = SA_SIGINFO;
    }
    else if (std::strcmp (kind, "ignore") == 0)
    {
        action.sa_handler = SIG_IGN;
    }
    else
    {
        return;
    }

    ::sigaction (signalNumber, &action, nullptr);
}

// Opens the log through a module of its own and unloads the module again; false, with the reason
// on stderr, when the module did not load or stayed in memory.
bool openLogInUnloadedModule()
{
    void* module = ::dlopen (SONIVERA_CRASH_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);

    if (module == nullptr)
    {
        writeLine (::dlerror());
        return false;
    }

    const auto openLog = reinterpret_cast<void (*)()> (::dlsym (module, "crashModuleOpenLog"));

    if (openLog == nullptr)
    {
        writeLine ("crashModuleOpenLog is missing\n");
        return false;
    }

    openLog();
    ::dlclose (module);

    if (::dlopen (SONIVERA_CRASH_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD) != nullptr)
    {
        writeLine ("the module stayed loaded\n");
        return false;
    }

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
        return 2;

    const char* fault = argv[2];
    const char* setup = argc > 3 ? argv[3] : "once";
    installEarlierAction (argv[1], std::strcmp (fault, "segv") == 0 ? SIGSEGV : SIGABRT);

    if (std::strcmp (setup, "module") == 0)
    {
        if (! openLogInUnloadedModule())
            return 3;
    }
    else
    {
        initialiseLogger();

        if (std::strcmp (setup, "reopen") == 0)
        {
            shutdownLogger();
            initialiseLogger();
        }

        debugLog ("crash child about to fault");
        allocationAborts = std::strcmp (setup, "failing-report") == 0;
    }

    if (std::strcmp (fault, "raise") == 0)
        crashChildAbort();
    else if (std::strcmp (fault, "queue") == 0)
        crashChildQueueAbort();

    // Reached first for a null write, and after a signal that the process ignores.
    volatile int* volatile target = nullptr;
    crashChildWriteThroughNull (target);
    return 0;
}
