// Started by the command runner's tests as the interpreter: leaves behind a
// process of its own that has left its session (setsid) but keeps the
// command's terminal as its standard input, output and error. That process
// writes its pid into the file named by VOLSTAMP_TEST_REPORT with ".pid"
// appended and "away " into the report, then waits; it reports "HUP " when
// it gets SIGHUP and ends then, unless the tail names "HUP". The command
// itself then writes "ready " and ends at once, or with "wait" in its tail
// waits for a signal that ends it.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "child_report.h"

namespace {

using child::say;

bool survivesHangUp = false;

void onHangUp(int) {
  say("HUP ");
  if (!survivesHangUp) _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = child::openReport();
  if (path == nullptr) return 2;
  const char* tail = argc > 1 ? argv[1] : "";
  survivesHangUp = std::strstr(tail, "HUP") != nullptr;
  int settled[2];
  if (pipe(settled) != 0) return 4;
  const pid_t away = fork();
  if (away < 0) return 5;
  if (away == 0) {
    close(settled[0]);
    if (setsid() < 0) _exit(6);
    signal(SIGHUP, onHangUp);
    const std::string pid = std::to_string(getpid());
    const int pidFile = open((std::string(path) + ".pid").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (pidFile < 0 || write(pidFile, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) _exit(7);
    close(pidFile);
    say("away ");
    close(settled[1]);
    for (;;) pause();
  }
  close(settled[1]);
  char done = 0;
  if (read(settled[0], &done, 1) != 0) return 8;  // the end: it is settled
  say("ready ");
  if (std::strstr(tail, "wait") != nullptr)
    for (;;) pause();
  return 0;
}
