/*
 * Puts a command's files on standard input and output, and settles the output once the command is
 * over. keepTerminal has to run before apply, because it copies whatever those two descriptors
 * hold at that moment. apply leaves the opened output in output_, and finish uses it up.
 */
#include "redirection.h"

#include <fcntl.h>
#include <unistd.h>

namespace vs {

namespace {

int keptCopy(int fd) {
  // The copy is numbered 3 or higher, so a later dup2 onto 0 or 1 cannot replace it.
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  return copy < 0 ? fd : copy;
}

// Puts fd on target; the original stays as it is.
bool putOnto(int fd, int target) { return dup2(fd, target) == target; }

}  // namespace

TerminalPort keepTerminal() { return TerminalPort{keptCopy(STDIN_FILENO), keptCopy(STDOUT_FILENO)}; }

bool Redirections::apply(const ParsedCommand& command, const TerminalPort& terminal) {
  if (!command.inputFile.empty()) {
    const auto path = hostFileName(command.inputFile);
    const int fd = path ? openRedirectedInput(*path) : -1;
    const bool moved = fd >= 0 && putOnto(fd, STDIN_FILENO);
    if (fd >= 0) close(fd);
    if (!moved) {
      writeAll(terminal.output, "File not found\r\n");
      return false;
    }
  }
  if (!command.outputFile.empty()) {
    const auto path = hostFileName(command.outputFile);
    if (path) output_ = RedirectedOutput::open(*path, command.appendOutput);
    if (!output_ || !putOnto(output_->fd(), STDOUT_FILENO)) {
      output_.reset();
      writeAll(terminal.output, "File creation error\r\n");
      return false;
    }
  }
  return true;
}

bool Redirections::finish(const TerminalPort& terminal) {
  // Without an output redirection there is no name to take, which counts as success.
  if (!output_) return true;
  const bool named = output_->finish();
  output_.reset();
  if (!named) writeAll(terminal.output, "File creation error\r\n");
  return named;
}

}  // namespace vs
