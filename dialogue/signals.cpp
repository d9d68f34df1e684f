// Signal handlers. Each does only what is safe inside a handler: one store, or write and _exit.
#include "dialogue/signals.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

#include "platform/failure.h"
#include "platform/platform.h"

namespace virn {

namespace {

// The store is all that happens here; the program acts on it at its next key poll. There is one
// slot, so a second signal arriving before that poll replaces the first.
void onInterrupt(int signal) {
    switch (signal) {
        case SIGINT: Platform::pendingSignal = failInterrupt; break;
        case SIGTERM: Platform::pendingSignal = failTerminate; break;
        case SIGQUIT: Platform::pendingSignal = failQuit; break;
        case SIGHUP: Platform::pendingSignal = failHangup; break;
        default: break;
    }
}

// The report texts are fixed strings, so the handler formats nothing.
void onCrash(int signal) {
    // SIGABRT has no case below: it falls to the default and keeps these starting values, code
    // 14's text and failAbort.
    const char* report = "virn: failure 14 (abnormal termination), the program ends\n";
    int code = failAbort;
    switch (signal) {
        case SIGSEGV:
            report = "virn: failure 12 (memory access fault), the program ends\n";
            code = failSegmentation;
            break;
        case SIGILL:
            report = "virn: failure 10 (illegal instruction), the program ends\n";
            code = failIllegalInstruction;
            break;
        case SIGFPE:
            report = "virn: failure 11 (arithmetic fault), the program ends\n";
            code = failArithmetic;
            break;
        default: break;
    }
    ssize_t written = write(STDERR_FILENO, report, std::strlen(report));
    (void)written;
    // Unlike exit, _exit runs no atexit handlers and flushes no stdio buffers, either of which
    // could touch state the crash left broken.
    _exit(code);
}

void install(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void installSignalHandlers() {
    // With SA_RESTART a restartable system call cut short by the signal resumes instead of failing
    // with EINTR, so callers notice the interrupt through pendingSignal.
    for (int s : {SIGINT, SIGTERM, SIGQUIT, SIGHUP}) install(s, onInterrupt, SA_RESTART);
    // SA_RESETHAND restores the default action on entry, so a repeat of the same signal cannot run
    // onCrash again.
    for (int s : {SIGSEGV, SIGILL, SIGFPE, SIGABRT}) install(s, onCrash, SA_RESETHAND);
}

}  // namespace virn
