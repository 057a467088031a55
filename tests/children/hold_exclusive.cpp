// Holds a block device open exclusively (O_EXCL), as a program that owns
// the device does: a label write meets it busy. Prints "held" once it holds
// the device and keeps it until it is ended by a signal.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = open(argv[1], O_RDONLY | O_EXCL | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  for (;;) pause();
}
