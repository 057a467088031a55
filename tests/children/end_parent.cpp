// Started by the command runner's tests as the interpreter: asks the
// program that started it to end (SIGTERM). With the tail "/C finish" it
// then takes half a second over the SIGTERM passed on to it, as a write
// that must not be cut short, writes "finished" into the file named by
// VOLSTAMP_TEST_REPORT and exits; otherwise it ignores SIGTERM and runs
// until it is killed.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile sig_atomic_t terminated = 0;
void onTerm(int) { terminated = 1; }

}  // namespace

int main(int argc, char** argv) {
  const bool finish = argc > 1 && std::strcmp(argv[1], "/C finish") == 0;
  signal(SIGTERM, finish ? onTerm : SIG_IGN);
  sigset_t term, before;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, &before);
  kill(getppid(), SIGTERM);
  while (terminated == 0) sigsuspend(&before);
  usleep(500'000);
  const char* report = std::getenv("VOLSTAMP_TEST_REPORT");
  std::FILE* f = report ? std::fopen(report, "wb") : nullptr;
  if (f == nullptr) return 2;
  std::fputs("finished", f);
  return std::fclose(f) == 0 ? 0 : 3;
}
