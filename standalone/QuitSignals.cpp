#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace
{
// Written once, before any handler is installed, and never closed: a handler may run at any
// moment until the process ends, and must never write into a descriptor that was reused.
int quitPipe[2] = { -1, -1 };

extern "C" void onQuitSignal (int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (quitPipe[1], &byte, 1); // a full pipe already holds a request
    errno = savedErrno;
}

bool createQuitPipe()
{
    if (quitPipe[0] >= 0)
        return true;

    return ::pipe2 (quitPipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

sigset_t quitSignals()
{
    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, SIGTERM);
    sigaddset (&signals, SIGINT);
    sigaddset (&signals, SIGHUP);
    return signals;
}

bool isIgnored (int signalNumber)
{
    struct sigaction current {};
    return sigaction (signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

bool setQuitHandlers()
{
    if (! createQuitPipe())
        return false;

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    sigaction (SIGTERM, &action, nullptr);
    sigaction (SIGINT, &action, nullptr);

    // A program started with the hang-up ignored (nohup) is meant to outlive its terminal.
    if (! isIgnored (SIGHUP))
        sigaction (SIGHUP, &action, nullptr);

    return true;
}
} // namespace

void installQuitSignalHandlers()
{
    if (! setQuitHandlers())
        return;

    const auto signals = quitSignals();
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);
}

QuitSignalListener::QuitSignalListener (std::function<void()> onQuitRequest)
{
    const bool handled = setQuitHandlers();
    const auto signals = quitSignals();
    pthread_sigmask (SIG_UNBLOCK, &signals, nullptr);

    if (! handled)
        return;

    readFd = quitPipe[0];

    juce::LinuxEventLoop::registerFdCallback (readFd, [callback = std::move (onQuitRequest)] (int fd)
    {
        char bytes[64];
        bool requested = false;

        while (::read (fd, bytes, sizeof (bytes)) > 0)
            requested = true;

        if (requested && callback)
            callback();
    });
}

QuitSignalListener::~QuitSignalListener()
{
    if (readFd >= 0)
        juce::LinuxEventLoop::unregisterFdCallback (readFd);
}
