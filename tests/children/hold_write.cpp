// Started by the command runner's tests as the interpreter: a command with
// a held write, told to its runner as the bundled commands tell it. Writes
// "ready " into the file named by VOLSTAMP_TEST_REPORT, then holds every
// signal, announces the write on the socket that VOLSTAMP_HELD_WRITE_FD
// names, waits for the answer ("held "), holds on for 3.5 s, says it left
// ("left ") and lets the signals act, each reported by name ("INT ",
// "TERM ", "HUP "). It lives on after the signals named in its tail ("/C
// INT"), ends after any other. With "fork" in its tail the write is made
// by a child of its own, and this process takes the signals as they come.

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "child_report.h"

namespace {

using child::say;

void holdWrite(int socket) {
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  char notice = 'B';
  if (send(socket, &notice, 1, MSG_NOSIGNAL) != 1) _exit(5);
  pollfd answer{socket, POLLIN, 0};
  if (poll(&answer, 1, 5000) != 1 || recv(socket, &notice, 1, 0) != 1 || notice != 'G') _exit(6);
  say("held ");
  timespec left{3, 500000000};
  while (nanosleep(&left, &left) != 0) {
  }
  say("left ");
  notice = 'E';
  if (send(socket, &notice, 1, MSG_NOSIGNAL) != 1) _exit(7);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const char* socket = std::getenv("VOLSTAMP_HELD_WRITE_FD");
  if (socket == nullptr || child::openReport() == nullptr) return 2;
  const char* tail = argc > 1 ? argv[1] : "";
  child::reportSignals(tail);
  say("ready ");
  if (std::strstr(tail, "fork") != nullptr) {
    const pid_t writer = fork();
    if (writer < 0) return 4;
    if (writer == 0) {
      holdWrite(std::atoi(socket));
      _exit(0);
    }
    for (;;) pause();
  }
  holdWrite(std::atoi(socket));
  for (;;) pause();
}
