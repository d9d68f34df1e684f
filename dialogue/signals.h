// The program's signal handlers: interrupts become failures at the next key poll, crashes end
// the program with a one-line report.
#pragma once

namespace virn {

// SIGINT, SIGTERM and SIGQUIT set Platform::pendingSignal to 9, 13 and 15, SIGHUP to failHangup
// (which the driver does not show but ends the program on); SIGSEGV, SIGILL,
// SIGFPE and SIGABRT write a failure report with the code 12, 10, 11 or 14 to standard error and
// end the program with that code as its status.
void installSignalHandlers();

}  // namespace virn
