#pragma once

#include <functional>

// SIGTERM, SIGINT and SIGHUP (the terminal was closed) are the system's quit requests on Linux.
// Their handler only writes one byte into a pipe (all it may safely do inside a signal handler);
// the message thread reads the pipe through JUCE's event loop and runs the quit request there. A
// SIGHUP that the program was started to ignore (nohup) stays ignored.

// Creates the pipe, installs the handler for the three signals and holds them back on the calling
// thread until a QuitSignalListener exists: JUCE's message manager takes SIGINT for itself when
// it starts, and a signal that came in the meantime would reach JUCE's handler, which quits
// without saving. Call it first thing in main.
void installQuitSignalHandlers();

// Re-installs the handler, lets the signals through again (one held back meanwhile arrives now)
// and, while it exists, runs onQuitRequest once on the message thread for every batch of quit
// signals. Create and destroy it on the message thread, after JUCE's message manager exists.
class QuitSignalListener
{
public:
    explicit QuitSignalListener (std::function<void()> onQuitRequest);
    ~QuitSignalListener();

    QuitSignalListener (const QuitSignalListener&) = delete;
    QuitSignalListener& operator= (const QuitSignalListener&) = delete;

private:
    int readFd = -1;
};
