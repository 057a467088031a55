#pragma once
// Signals from outside (SIGTERM, SIGHUP, SIGINT) end the program at the next
// point where it waits or polls; SIGWINCH and SIGCONT ask for a repaint.
// The handlers only record the signal and wake the waiting poll(2) through
// a self-pipe; everything else happens in normal code.

namespace vs::signals {

// Installs the handlers (idempotent).
void install();
// The descriptor that becomes readable when a signal arrived; add it to
// every poll(2) that may wait.
int wakeFd();
// Drains the self-pipe.
void drainWake();
// The ending signal received, or 0.
int pendingEnd();
// Throws ProgramExit{128 + n} when an ending signal was received.
void throwIfEnding();
// True once after SIGWINCH or SIGCONT.
bool takeRepaintRequest();
// Asks for a repaint and wakes the waiting poll(2); safe in a signal
// handler.
void requestRepaint();
// For tests: forget every recorded signal.
void reset();

}  // namespace vs::signals
