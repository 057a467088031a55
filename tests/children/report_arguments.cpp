// Started by the interpreter's tests as a found program: prints its
// arguments one per line between brackets, then copies standard input to
// standard output, and exits with the number of arguments as its status.

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::printf("[%s]\r\n", argv[i]);
  std::fflush(stdout);
  char buffer[256];
  ssize_t got = 0;
  while ((got = read(STDIN_FILENO, buffer, sizeof buffer)) > 0)
    if (write(STDOUT_FILENO, buffer, static_cast<size_t>(got)) != got) return 100;
  return argc - 1;
}
