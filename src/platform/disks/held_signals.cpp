#include "platform/disks/held_signals.h"

#include <initializer_list>

namespace vs {

HeldSignals::HeldSignals() {
  sigset_t all;
  sigfillset(&all);
  // A fault of the process itself must still act at once.
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&all, fault);
  held_ = pthread_sigmask(SIG_BLOCK, &all, &previous_) == 0;
}

HeldSignals::~HeldSignals() {
  if (held_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace vs
