#include "redirection.h"

#include <fcntl.h>
#include <unistd.h>

namespace vs {

namespace {

int keptCopy(int fd) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  return copy < 0 ? fd : copy;
}

// Opens path and puts it on target; false when it cannot be opened.
bool openOnto(const std::string& path, int flags, int target) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool moved = dup2(fd, target) == target;
  close(fd);
  return moved;
}

}  // namespace

TerminalPort keepTerminal() { return TerminalPort{keptCopy(STDIN_FILENO), keptCopy(STDOUT_FILENO)}; }

bool applyRedirections(const ParsedCommand& command, const TerminalPort& terminal) {
  if (!command.inputFile.empty()) {
    const auto path = hostFileName(command.inputFile);
    if (!path || !openOnto(*path, O_RDONLY, STDIN_FILENO)) {
      writeAll(terminal.output, "File not found\r\n");
      return false;
    }
  }
  if (!command.outputFile.empty()) {
    const auto path = hostFileName(command.outputFile);
    const int mode = O_WRONLY | O_CREAT | (command.appendOutput ? O_APPEND : O_TRUNC);
    if (!path || !openOnto(*path, mode, STDOUT_FILENO)) {
      writeAll(terminal.output, "File creation error\r\n");
      return false;
    }
  }
  return true;
}

}  // namespace vs
