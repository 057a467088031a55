// Started by the command runner's tests as the interpreter: writes "ready "
// into the file named by VOLSTAMP_TEST_REPORT once it watches SIGINT,
// SIGTERM and SIGHUP, then appends the name of every one it gets ("INT ",
// "TERM ", "HUP "). It lives on after the signals named in its tail
// ("/C INT TERM"), ends after any other; it reads nothing.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

int report = -1;
bool survives[NSIG] = {};

void onSignal(int n) {
  const char* name = n == SIGINT ? "INT " : n == SIGTERM ? "TERM " : "HUP ";
  [[maybe_unused]] const ssize_t w = write(report, name, std::strlen(name));
  if (!survives[n]) _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = std::getenv("VOLSTAMP_TEST_REPORT");
  if (path == nullptr) return 2;
  report = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (report < 0) return 3;
  const char* tail = argc > 1 ? argv[1] : "";
  survives[SIGINT] = std::strstr(tail, "INT") != nullptr;
  survives[SIGTERM] = std::strstr(tail, "TERM") != nullptr;
  survives[SIGHUP] = std::strstr(tail, "HUP") != nullptr;
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (int n : {SIGINT, SIGTERM, SIGHUP}) sigaction(n, &action, nullptr);
  if (write(report, "ready ", 6) != 6) return 4;
  for (;;) pause();
}
