#pragma once

#include <juce_core/juce_core.h>

// One plain-text debug log per user, shared by the standalone program and the plug-in.
// Never call any of these from the audio thread.

juce::File getLogFile();
juce::String makeTimestamp();

// Opens the log once per process, writes its opening block and installs the crash handler.
void initialiseLogger();

// Appends "timestamp | message", opening the log first when needed.
void debugLog (const juce::String& message);

// Closes the log; a later debugLog opens it again.
void shutdownLogger();

// Appends the faulting thread's stack to the log. initialiseLogger installs it for the crash
// signals, ahead of whatever handled them before, which still gets each crash afterwards.
void crashHandler (void* exceptionInfo);
