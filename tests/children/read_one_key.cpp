// Started by the command runner's tests as the interpreter: with the tail
// "/C quiet" it first closes its output (and keeps running); then reads one
// byte from its terminal, writes it into the file named by
// VOLSTAMP_TEST_REPORT and exits.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const char* report = std::getenv("VOLSTAMP_TEST_REPORT");
  if (report == nullptr) return 2;
  if (argc > 1 && std::strcmp(argv[1], "/C quiet") == 0) {
    close(STDOUT_FILENO);
    close(STDERR_FILENO);
  }
  char key = 0;
  if (read(STDIN_FILENO, &key, 1) != 1) return 3;
  std::FILE* f = std::fopen(report, "wb");
  if (f == nullptr) return 4;
  std::fputc(key, f);
  return std::fclose(f) == 0 ? 0 : 5;
}
