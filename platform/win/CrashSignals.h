#pragma once
// Crash handling in place of structured exceptions. A crash arrives as a signal (SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGABRT); the handler describes it as an exception record with a code, the
// faulting address, the parameters and the machine context, and offers it first to the vectored
// handlers, then to the unhandled-exception filter. Afterwards the signal is raised again with
// the action that was in place before InstallCrashSignals, so the process ends as it would
// without the handler; the files registered to be removed when the process ends
// (SignalCleanup.h) are removed before. A crash inside the crash path ends the process by the default action.
//
// The handlers and the filter run inside the signal handler, perhaps while the crashed code holds
// the heap's lock, stdio's or the loader's: they may do only what is async-signal-safe (write(2)
// to descriptors and texts prepared before the crash; CSignalSafeText of CrashSignalsText.h for
// their texts). One thread reports at a time: a thread that crashes while another reports waits
// until that one is done. While a crash is reported, a write beyond the file size limit fails
// instead of ending the process. A watchdog guards the report all the same: when the reporting
// thread has been blocked (neither running nor waiting for a processor) for 10 seconds without a
// step forward (NoteCrashReportStep: every write of CrashSignalsText.h notes one; a change of the
// folder that NoteCrashReportFolder names counts as one, since the files of other crashing
// processes are created there), for 60 seconds in all, or has run for 5 seconds, the process ends
// by the crash's signal with its default action; where that thread is held in the kernel until a
// killing signal comes and no other thread can end the process, SIGKILL ends it a second later.
// The first process of a PID namespace ignores the signals it sends itself, SIGKILL included: a
// thread of the watchdog's own ends it then, with the exit status 128 + the crash's signal, a
// second after that bound. Waiting for a processor on a loaded machine does not count. Where no
// timer can be made for the watchdog (no room for queued signals, a filter refuses it or would
// end the process for it), the crash is not reported: the process ends by its signal at once.
// The watchdog takes no alarm of the program's: its timers and its tick (SIGRTMAX) are its own
// and exist only while a crash is reported; a SIGRTMAX of the program's that comes meanwhile is
// kept and queued again, and the program's actions come back, when the crash path stands down.
//
// The state of the crash path is the process's: a child after fork or vfork reports its own
// crash, whatever its parent's report is doing, and starts with the program's signal actions.
// When the program exits while another thread reports a crash, the exit waits for the report and
// the process ends by the crash's signal.
//
// The handlers run on an alternate signal stack: the one that InstallCrashSignals gives the
// thread that calls it, or one that a thread has set itself (sigaltstack). A thread without one
// cannot be reported when it overflows its stack: the kernel ends the process by SIGSEGV at once.
#include <cstdint>
#include <signal.h>
#include <ucontext.h>

namespace platform::win {

constexpr uint32_t EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002;
constexpr uint32_t EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
constexpr uint32_t EXCEPTION_IN_PAGE_ERROR = 0xC0000006;
constexpr uint32_t EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
constexpr uint32_t EXCEPTION_NONCONTINUABLE_EXCEPTION = 0xC0000025;
constexpr uint32_t EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008C;
constexpr uint32_t EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090;
constexpr uint32_t EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
constexpr uint32_t EXCEPTION_INT_OVERFLOW = 0xC0000095;
constexpr uint32_t EXCEPTION_PRIV_INSTRUCTION = 0xC0000096;
constexpr uint32_t EXCEPTION_STACK_OVERFLOW = 0xC00000FD;
constexpr uint32_t STATUS_FATAL_APP_EXIT = 0x40000015;

constexpr long EXCEPTION_EXECUTE_HANDLER = 1;
constexpr long EXCEPTION_CONTINUE_SEARCH = 0;
constexpr unsigned EXCEPTION_MAXIMUM_PARAMETERS = 15;

struct EXCEPTION_RECORD {
    uint32_t ExceptionCode = 0;
    const void* ExceptionAddress = nullptr;  // the faulting instruction
    uint32_t NumberParameters = 0;
    // For an access violation: [0] 1 for a write, 0 for a read; [1] the address accessed.
    uintptr_t ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS] = {};
};

struct CONTEXT {
    uintptr_t InstructionPointer = 0;
    uintptr_t StackPointer = 0;
    uint16_t CodeSegment = 0;
    const ucontext_t* Native = nullptr;  // all registers, as the signal delivered them
};

struct EXCEPTION_POINTERS {
    EXCEPTION_RECORD* ExceptionRecord = nullptr;
    CONTEXT* ContextRecord = nullptr;
};

using TopLevelExceptionFilter = long (*)(EXCEPTION_POINTERS*);
using VectoredExceptionHandler = long (*)(EXCEPTION_POINTERS*);

// The exception code of a crash signal; stackGuardHit marks a SIGSEGV on the stack's guard.
uint32_t ExceptionCodeOf(int signal, int signalCode, bool stackGuardHit);

// Installs the handlers for the crash signals on an alternate stack of the calling thread and
// keeps the actions they replace; a second call does nothing. Returns false when the handlers
// could not be installed.
bool InstallCrashSignals();
// Puts the kept actions and the thread's previous alternate stack back. A crash report under way
// in another thread is waited for first, and a reported crash that ends the process ends it here.
void RestoreCrashSignals();
// The handler that InstallCrashSignals installs (for checks of the installed action).
using CrashSignalHandler = void (*)(int, siginfo_t*, void*);
CrashSignalHandler CrashSignalHandlerFunction();

// Notes that the crash report went a step forward (async-signal-safe).
void NoteCrashReportStep();
// The folder (a descriptor held while the crash is reported) that the report's files are created
// in: while it changes, the report waits in a queue that moves (async-signal-safe).
void NoteCrashReportFolder(int folder);

// The filter called for a crash that no vectored handler ended; returns the filter it replaces.
TopLevelExceptionFilter SetUnhandledExceptionFilter(TopLevelExceptionFilter filter);
// Adds a handler that sees crashes before the filter (first != 0: in the earliest free place,
// else in the latest); returns
// a handle for RemoveVectoredExceptionHandler, null when no room is left.
void* AddVectoredExceptionHandler(unsigned long first, VectoredExceptionHandler handler);
// Returns 0 when the handle was not installed.
unsigned long RemoveVectoredExceptionHandler(void* handle);

} // namespace platform::win
