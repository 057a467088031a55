// Started by the command runner's tests as the interpreter: asks the
// program that started it to end (SIGTERM), then ignores SIGTERM itself and
// runs until it is killed.

#include <signal.h>
#include <unistd.h>

int main() {
  signal(SIGTERM, SIG_IGN);
  kill(getppid(), SIGTERM);
  for (;;) pause();
}
