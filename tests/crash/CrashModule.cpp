// A module that a host can really unload: it opens the debug log, and with it the crash handler,
// from its own copy of the engine's code.

#include "engine/DebugLog.h"

extern "C" __attribute__ ((visibility ("default"))) void crashModuleOpenLog()
{
    initialiseLogger();
    debugLog ("crash module loaded");
}
