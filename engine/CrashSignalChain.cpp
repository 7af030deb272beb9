#include "engine/CrashSignalChain.h"

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <ctime>
#include <iterator>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
constexpr int chainedSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS };
constexpr int numChainedSignals = (int) std::size (chainedSignals);

// A thread that crashes while another one writes the report waits at most this long before it
// hands its own signal on, so a report that hangs cannot keep a crashed process alive.
constexpr int reportWaitMilliseconds = 10000;

// Plain data without destructors: the handler may still run while this module's statics go.
struct sigaction earlierActions[numChainedSignals];
std::atomic<CrashReportFunction> reportFunction { nullptr };
std::atomic<bool> installed { false };
std::atomic<bool> removed { false };
std::atomic<pid_t> reportingThread { 0 };
std::atomic<bool> reportFinished { false };
sigjmp_buf reportAbandoned;

extern "C" void onCrashSignal (int signalNumber, siginfo_t* info, void* context);

int indexOfSignal (int signalNumber)
{
    for (int i = 0; i < numChainedSignals; ++i)
        if (chainedSignals[i] == signalNumber)
            return i;

    return -1;
}

bool isOurs (const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == onCrashSignal;
}

bool ignores (const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// Positive codes come from the kernel; kill, raise, abort and sigqueue give zero or less.
bool raisedByKernel (const siginfo_t* info)
{
    return info != nullptr && info->si_code > 0;
}

// A fault at an instruction happens again when the handler returns to that instruction. A
// trapped system call (SIGSYS) has been skipped, and an optional machine-check report is news
// about memory, not a fault: neither comes back by itself.
bool recursOnReturn (const siginfo_t* info)
{
    if (! raisedByKernel (info))
        return false;

    switch (info->si_signo)
    {
        case SIGSEGV:
        case SIGFPE:
        case SIGILL:
            return true;
        case SIGBUS:
            return info->si_code != BUS_MCEERR_AO;
        default:
            return false;
    }
}

// Puts the earlier action back for every signal whose installed action is still ours; one that
// somebody installed over ours stays, since it may chain to ours in turn.
void restoreEarlierActions()
{
    for (int i = 0; i < numChainedSignals; ++i)
    {
        struct sigaction current {};

        if (::sigaction (chainedSignals[i], nullptr, &current) == 0 && isOurs (current))
            ::sigaction (chainedSignals[i], &earlierActions[i], nullptr);
    }
}

// Installs the earlier action of this signal and lets the kernel apply it, with that action's own
// flags, mask and stack: a fault that recurs reaches it when the handler returns; any other
// signal is queued again to this thread with its original information and arrives once the
// handler returns. The default action then ends the process by this signal.
void handOn (int index, siginfo_t* info)
{
    const int signalNumber = chainedSignals[index];
    struct sigaction earlier = earlierActions[index];

    // The kernel ends a process on a fault it raised even when the signal is ignored.
    if (raisedByKernel (info) && ignores (earlier))
        earlier.sa_handler = SIG_DFL;

    if (::sigaction (signalNumber, &earlier, nullptr) != 0)
    {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction (signalNumber, &fallback, nullptr);
    }

    if (recursOnReturn (info))
        return;

    // Our handler runs with its signal unblocked; hold the new one back until it returns, when
    // the thread's own mask comes back.
    sigset_t only;
    sigemptyset (&only);
    sigaddset (&only, signalNumber);
    ::pthread_sigmask (SIG_BLOCK, &only, nullptr);

    const pid_t process = ::getpid();
    const pid_t thread = ::gettid();

    if (info == nullptr || ::syscall (SYS_rt_tgsigqueueinfo, process, thread, signalNumber, info) != 0)
        ::syscall (SYS_tgkill, process, thread, signalNumber);
}

void waitForReport()
{
    const timespec oneMillisecond { 0, 1000000 };

    for (int waited = 0; ! reportFinished.load() && waited < reportWaitMilliseconds; ++waited)
        ::nanosleep (&oneMillisecond, nullptr);
}

// Returns when the report is written or abandoned. Our handler runs with SA_NODEFER, so a crash
// inside the report comes back to it on this thread, and it jumps back here.
__attribute__ ((noinline)) void writeReport (siginfo_t* info)
{
    if (sigsetjmp (reportAbandoned, 1) != 0)
        return;

    const auto report = reportFunction.load();

    if (report != nullptr && ! removed.load())
        report (info);
}

extern "C" void onCrashSignal (int signalNumber, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    const int index = indexOfSignal (signalNumber);

    // A signal sent to a process that ignored it before us is no crash, and stays ignored.
    if (index < 0 || (ignores (earlierActions[index]) && ! raisedByKernel (info)))
    {
        errno = savedErrno;
        return;
    }

    const pid_t self = ::gettid();
    pid_t owner = 0;

    if (reportingThread.compare_exchange_strong (owner, self))
    {
        writeReport (info);
        reportFinished = true;
        restoreEarlierActions();
    }
    else if (owner == self)
    {
        // A crash inside our own report: give the report up and hand the first signal on.
        if (! reportFinished.load())
            siglongjmp (reportAbandoned, 1);
    }
    else
    {
        // Another thread is writing the report; the process ends once this thread's signal is
        // handed on, so wait for it.
        waitForReport();
        restoreEarlierActions();
    }

    handOn (index, info);
    errno = savedErrno;
}

// This module's statics end when the process exits or the host unloads the module; a handler
// left installed then would point into unmapped code.
struct ChainRemover
{
    ~ChainRemover()
    {
        removed = true;

        if (installed.load())
            restoreEarlierActions();
    }
};

ChainRemover chainRemover;

} // namespace

void installCrashSignalChain (CrashReportFunction report)
{
    if (installed.exchange (true))
        return;

    reportFunction = report;

    // SA_NODEFER lets a crash inside the report reach the handler again (see onCrashSignal);
    // SA_ONSTACK uses the thread's alternate stack when it has one, as after a stack overflow.
    struct sigaction ours {};
    ours.sa_sigaction = onCrashSignal;
    sigemptyset (&ours.sa_mask);
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;

    // The earlier action is read before ours goes in, so a crash on another thread in between
    // finds it already saved.
    for (int i = 0; i < numChainedSignals; ++i)
        if (::sigaction (chainedSignals[i], nullptr, &earlierActions[i]) == 0)
            ::sigaction (chainedSignals[i], &ours, nullptr);
}
