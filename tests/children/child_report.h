#pragma once
// What the command runner's test children that watch signals share: the
// report file named by VOLSTAMP_TEST_REPORT, written a word at a time, and
// SIGINT, SIGTERM and SIGHUP each reported there by name ("INT ", "TERM ",
// "HUP "); the child lives on after those its tail names, ends after any
// other.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace child {

inline int report = -1;
inline bool survives[NSIG] = {};

inline void say(const char* text) { [[maybe_unused]] const ssize_t w = write(report, text, std::strlen(text)); }

// Opens the report; its path, or nullptr when none is named or it cannot
// be opened.
inline const char* openReport() {
  const char* path = std::getenv("VOLSTAMP_TEST_REPORT");
  if (path == nullptr) return nullptr;
  report = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  return report < 0 ? nullptr : path;
}

inline void onSignal(int n) {
  say(n == SIGINT ? "INT " : n == SIGTERM ? "TERM " : "HUP ");
  if (!survives[n]) _exit(1);
}

// One signal at a time, in the order the system takes them (the lowest
// number first) when several were held.
inline void reportSignals(const char* tail) {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigfillset(&action.sa_mask);
  for (int n : {SIGINT, SIGTERM, SIGHUP}) {
    survives[n] = std::strstr(tail, n == SIGINT ? "INT" : n == SIGTERM ? "TERM" : "HUP") != nullptr;
    sigaction(n, &action, nullptr);
  }
}

}  // namespace child
