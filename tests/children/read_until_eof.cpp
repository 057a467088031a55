// Started by the command runner's tests as the interpreter: reads its
// terminal one byte at a time and appends each byte to the file named by
// VOLSTAMP_TEST_REPORT, until it reads Ctrl+D (the terminal's end-of-file
// character) or the input ends.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

int main() {
  const char* path = std::getenv("VOLSTAMP_TEST_REPORT");
  if (path == nullptr) return 2;
  const int report = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (report < 0) return 3;
  char byte = 0;
  while (read(STDIN_FILENO, &byte, 1) == 1) {
    if (write(report, &byte, 1) != 1) return 4;
    if (byte == '\x04') return 0;
  }
  return 5;
}
