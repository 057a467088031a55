/*
 * The handler only sets a flag and writes a byte to a non-blocking pipe; normal code polls the
 * read end, drains it and then looks at the flags. Until install() has run there is neither a pipe
 * nor a handler.
 */
#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <csignal>
#include <initializer_list>

#include "platform/failure.h"

namespace vs::signals {

namespace {

volatile std::sig_atomic_t endSignal = 0;
volatile std::sig_atomic_t repaint = 0;
int pipeFds[2] = {-1, -1};

void wake() {
  if (pipeFds[1] >= 0) {
    const char b = 1;
    [[maybe_unused]] ssize_t w = ::write(pipeFds[1], &b, 1);
  }
}

// The first ending signal wins: SIGINT (2) followed by SIGTERM still exits with 130. errno is put
// back because the interrupted code may be about to test it.
void onSignal(int n) {
  const int saved = errno;
  if (n == SIGWINCH || n == SIGCONT)
    repaint = 1;
  else if (endSignal == 0)
    endSignal = n;
  wake();
  errno = saved;
}

}  // namespace

void install() {
  if (pipeFds[0] >= 0) return;
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) pipeFds[0] = pipeFds[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocking call returns EINTR
  for (int n : {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGCONT}) sigaction(n, &sa, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
}

int wakeFd() { return pipeFds[0]; }

void drainWake() {
  if (pipeFds[0] < 0) return;
  char buf[64];
  // An empty pipe makes the read fail with EAGAIN, which ends the loop.
  while (::read(pipeFds[0], buf, sizeof buf) > 0) {
  }
}

int pendingEnd() { return endSignal; }

void throwIfEnding() {
  if (endSignal != 0) throw ProgramExit{128 + endSignal};
}

bool takeRepaintRequest() {
  if (repaint == 0) return false;
  repaint = 0;
  return true;
}

void requestRepaint() {
  const int saved = errno;
  repaint = 1;
  wake();
  errno = saved;
}

void reset() {
  endSignal = 0;
  repaint = 0;
  drainWake();
}

}  // namespace vs::signals
