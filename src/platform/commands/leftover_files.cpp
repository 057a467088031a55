#include "platform/commands/leftover_files.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

namespace vs {
namespace {

constexpr int kSlots = 4;

// A slot's name is written before it is marked in use, and unmarked before
// it may be written again: a handler sees whole names only.
char names[kSlots][PATH_MAX];
volatile std::sig_atomic_t inUse[kSlots] = {};

void onEndingSignal(int number) {
  const int saved = errno;
  removeLeftoverFiles();
  errno = saved;
  std::signal(number, SIG_DFL);
  ::raise(number);  // held until this handler returns, then ends the process
}

}  // namespace

void removeOnAnyExit(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (inUse[slot] != 0) continue;
    std::memcpy(names[slot], path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    inUse[slot] = 1;
    return;
  }
}

void keepFromRemoval(const std::string& path) {
  for (int slot = 0; slot < kSlots; ++slot)
    if (inUse[slot] != 0 && path == names[slot]) inUse[slot] = 0;
}

void removeLeftoverFiles() {
  for (int slot = 0; slot < kSlots; ++slot)
    if (inUse[slot] != 0) ::unlink(names[slot]);
}

void removeLeftoversOnEndingSignals() {
  struct sigaction action {};
  action.sa_handler = onEndingSignal;
  sigemptyset(&action.sa_mask);
  for (int number : {SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&action.sa_mask, number);
  for (int number : {SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(number, &action, nullptr);
}

}  // namespace vs
