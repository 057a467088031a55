// Started by the command runner's tests as the interpreter: writes "ready "
// into the file named by VOLSTAMP_TEST_REPORT once it watches SIGINT,
// SIGTERM and SIGHUP, then appends the name of every one it gets ("INT ",
// "TERM ", "HUP "). It lives on after the signals named in its tail
// ("/C INT TERM"), ends after any other; it reads nothing.

#include <unistd.h>

#include "child_report.h"

int main(int argc, char** argv) {
  if (child::openReport() == nullptr) return 2;
  child::reportSignals(argc > 1 ? argv[1] : "");
  child::say("ready ");
  for (;;) pause();
}
