// The bundled command interpreter: runs the one command line of a "/C"
// tail. Built-ins VOL and EXIT; any other command is a program found in the
// current directory, on PATH or among the bundled commands, started
// directly (never through a shell) with the command's redirections.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/commands/command_line.h"
#include "program_lookup.h"
#include "redirection.h"
#include "vol_command.h"

using namespace vs;

namespace {

constexpr int failureStatus = 1;
constexpr int usageStatus = 2;

void say(const TerminalPort& terminal, const Text& line) { writeAll(terminal.output, line + "\r\n"); }

[[noreturn]] void runProgram(const std::string& path, const std::vector<Text>& words, const TerminalPort& terminal) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (std::size_t i = 1; i < words.size(); ++i) argv.push_back(const_cast<char*>(words[i].c_str()));
  argv.push_back(nullptr);
  execv(path.c_str(), argv.data());
  const int error = errno;
  say(terminal, "Cannot run " + path + ": " + std::strerror(error));
  _exit(failureStatus);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Text> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::optional<Text> line = commandFromTail(arguments);
  if (!line) {
    writeAll(STDERR_FILENO, "Usage: COMMAND.COM /C command-line\r\n"
                            "Runs one command line: VOL [d:], EXIT, or a program (.COM, .EXE),\r\n"
                            "with redirection by <, > and >>.\r\n");
    return usageStatus;
  }

  const TerminalPort terminal = keepTerminal();
  const CommandLineParse parse = parseCommandLine(*line);
  if (parse.error != CommandLineError::None) {
    say(terminal, "Syntax error");
    return failureStatus;
  }
  const ParsedCommand& command = parse.command;
  if (command.words.empty()) return applyRedirections(command, terminal) ? 0 : failureStatus;

  const Text name = upperCase(command.words.front());
  if (name == "EXIT") return 0;
  if (name == "VOL") {
    if (!applyRedirections(command, terminal)) return failureStatus;
    return runVol({command.words.begin() + 1, command.words.end()}, terminal);
  }

  const std::optional<std::string> program = findProgram(command.words.front(), commandSearch());
  if (!program) {
    say(terminal, "Bad command or file name");
    return failureStatus;
  }
  if (!applyRedirections(command, terminal)) return failureStatus;
  runProgram(*program, command.words, terminal);
}
