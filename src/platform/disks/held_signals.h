#pragma once
// Holds back, for the life of the object, every signal that would end or
// stop the process from outside (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP,
// ...): a disk write that spans sectors is done whole, and a signal that
// came meanwhile acts as soon as the object goes, with the write flushed.
// SIGKILL and SIGSTOP cannot be held. Keep the held stretch short and free
// of waits for the user.

#include <signal.h>

namespace vs {

class HeldSignals {
 public:
  HeldSignals();
  // Restores the signal mask; a held signal is delivered now.
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_{};
  bool held_ = false;
};

}  // namespace vs
