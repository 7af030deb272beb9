#pragma once

// The crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS) first reach a report of
// ours on the crashing thread and then go on to whatever the process had installed before us: a
// host's own crash handler, or the default action, which ends the process by that signal and can
// dump core. After the first report every crash signal goes straight to that earlier action.
using CrashReportFunction = void (*) (void* signalInformation);

// Installs the chain once per process, saving each signal's earlier action; later calls do
// nothing. When the module holding this code is unloaded (or the process exits), the earlier
// actions come back for the signals whose installed action is still ours.
void installCrashSignalChain (CrashReportFunction report);
