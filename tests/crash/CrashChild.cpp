#include "engine/DebugLog.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

// Each fault sits in a function of its own that the compiler must keep out of line and unchanged,
// so the faulting frame carries its name. The null write is a real one: no sanitizer check first.
#if defined(__clang__)
 #define SONIVERA_CRASH_FRAME __attribute__ ((noinline, optnone, no_sanitize ("undefined")))
#else
 #define SONIVERA_CRASH_FRAME __attribute__ ((noipa, no_sanitize ("undefined")))
#endif

void crashChildWriteThroughNull (volatile int* target);
void crashChildAbort();

SONIVERA_CRASH_FRAME void crashChildWriteThroughNull (volatile int* target)
{
    *target = 42;
}

static volatile int raisedAndReturned = 0;

// raise, unlike abort, may return: the call is not a tail jump, so its return address stays
// inside this function's symbol.
SONIVERA_CRASH_FRAME void crashChildAbort()
{
    std::raise (SIGABRT);
    raisedAndReturned = 1;
}

int main (int argc, char** argv)
{
    initialiseLogger();
    debugLog ("crash child about to fault");

    if (argc > 1 && std::strcmp (argv[1], "abort") == 0)
        crashChildAbort();

    volatile int* volatile target = nullptr;
    crashChildWriteThroughNull (target);
    return 0;
}
