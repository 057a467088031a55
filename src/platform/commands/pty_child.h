#pragma once
// One child program on a pseudo-terminal of its own (80 x 25, raw mode, no
// echo), as its controlling terminal in a new session.
//
// The parent keeps a non-blocking handle on the terminal's own side, so the
// input the child left unread is still there to take back after it ended.
// A child still running when the object goes away is killed and reaped.
// How long a child is given to end is the caller's: PtyChild only signals.
// The child also gets a socket on which it announces its held writes
// (held_write.h); the parent's end is heldWriteFd().

#include <sys/types.h>

#include <string>

namespace vs {

class PtyChild {
 public:
  // Starts `path` with the arguments {path, argument} and the program's
  // environment in the current directory. Raises Failure 7 when memory or
  // processes run out, 5 when the program cannot be started for any other
  // reason (missing, not executable, no terminal to be had); nothing has
  // run then. When the program itself could not be started (execve
  // failed), `execError` gets the reason (errno) first.
  PtyChild(const std::string& path, const std::string& argument, int* execError = nullptr);
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  // The terminal's far side: the child's output is read here, its input
  // written here. Non-blocking.
  int masterFd() const { return master_; }
  // The parent's non-blocking handle on the child's side of the terminal.
  int terminalFd() const { return terminal_; }
  // Readable once the child has ended; -1 when the system offers none (then
  // poll with a timeout and ask hasEnded()).
  int endFd() const { return pidfd_; }
  // The parent's end of the socket of held writes: kEnteringHeldWrite and
  // kLeftHeldWrite arrive here, kGoOn is answered here. Non-blocking; at
  // its end once the child and everything it started have closed theirs.
  int heldWriteFd() const { return heldWrites_; }

  // True once the child has ended; it is not reaped yet.
  bool hasEnded();
  // Collects the ended child.
  void reap();
  // Sends `number` to the terminal's foreground process group, as the
  // terminal itself would, and to the child's own group. Nothing once the
  // child is reaped (its group id may be reused then).
  void signal(int number);
  // Throws away the input waiting on the terminal, unread by the child.
  void discardInput();
  // Hangs up the terminal once the child has ended: every process still
  // on it (one the child left in a session of its own, which the system's
  // hangup does not reach) gets SIGHUP and SIGCONT, or SIGKILL when
  // `endThem`; then the terminal is closed, so that what is left reads its
  // end and cannot write to it. Its unread input is gone then.
  void hangUp(bool endThem);
  // The terminal's end-of-file character as the child has it set (Ctrl+D
  // unless it changed it).
  char endOfFileCharacter() const;

 private:
  void closeAll();

  pid_t pid_ = -1;
  bool reaped_ = true;
  int master_ = -1;
  int terminal_ = -1;
  int pidfd_ = -1;
  int heldWrites_ = -1;
};

}  // namespace vs
