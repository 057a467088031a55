// The bundled command interpreter: runs the one command line of a "/C"
// tail. Built-ins VOL and EXIT; any other command is a program found in the
// current directory, on PATH or among the bundled commands, started
// directly (never through a shell) with the command's redirections.
//
// Output redirected by ">" is written aside and takes its name when the
// command has ended: after a built-in has written its report, and after a
// program has ended, which this process then waits for instead of becoming
// the program.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "platform/commands/command_line.h"
#include "platform/commands/leftover_files.h"
#include "platform/files/standard_descriptors.h"
#include "platform/terminal/safe_text.h"
#include "program_lookup.h"
#include "redirection.h"
#include "vol_command.h"

using namespace vs;

namespace {

constexpr int failureStatus = 1;
constexpr int usageStatus = 2;

void say(const TerminalPort& terminal, const Text& line) { writeAll(terminal.output, line + "\r\n"); }

[[noreturn]] void execProgram(const FoundProgram& program, const std::vector<Text>& words, const TerminalPort& terminal) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.path.c_str()));
  for (std::size_t i = 1; i < words.size(); ++i) argv.push_back(const_cast<char*>(words[i].c_str()));
  argv.push_back(nullptr);
  runProgram(program, argv.data());
  const int error = errno;
  say(terminal, "Cannot run " + program.path + ": " + std::strerror(error));
  _exit(failureStatus);
}

// The status the program ended with, as a shell gives it.
int statusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  return WIFSIGNALED(waitStatus) ? 128 + WTERMSIG(waitStatus) : failureStatus;
}

// Runs the program as a child and waits for it. The break key is the
// program's to answer meanwhile (as with system(3)); an ending signal sent
// to this process alone still ends it, and the output then keeps no name.
int runProgramAndWait(const FoundProgram& program, const std::vector<Text>& words, const TerminalPort& terminal) {
  const pid_t pid = fork();
  if (pid < 0) {
    say(terminal, "Cannot run " + program.path + ": " + std::strerror(errno));
    return failureStatus;
  }
  if (pid == 0) execProgram(program, words, terminal);
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
  int waitStatus = 0;
  while (waitpid(pid, &waitStatus, 0) < 0) {
    if (errno != EINTR) return failureStatus;
  }
  return statusOf(waitStatus);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a closed standard descriptor would be the
  // next file opened (the image), and "^C" or a message would land in it.
  openMissingStandardDescriptors();
  ignoreFileSizeLimitSignal();
  std::vector<Text> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::optional<Text> line = commandFromTail(arguments);
  if (!line) {
    writeAll(STDERR_FILENO, "Usage: COMMAND.COM /C command-line\r\n"
                            "Runs one command line: VOL [d:], EXIT, or a program (.COM, .EXE),\r\n"
                            "with redirection by <, > and >>.\r\n");
    return usageStatus;
  }

  const TerminalPort terminal = keepTerminal();
  watchBreakKey(terminal);
  // A report written under a name of its own goes when this process is
  // ended, as when it ends.
  removeLeftoversOnEndingSignals();
  const CommandLineParse parse = parseCommandLine(*line);
  if (parse.error != CommandLineError::None) {
    say(terminal, "Syntax error");
    return failureStatus;
  }
  const ParsedCommand& command = parse.command;
  Redirections redirections;
  if (command.words.empty())
    return redirections.apply(command, terminal) && redirections.finish(terminal) ? 0 : failureStatus;

  const Text name = upperCase(command.words.front());
  if (name == "EXIT") return 0;
  if (name == "VOL") {
    if (!redirections.apply(command, terminal)) return failureStatus;
    const int status = runVol({command.words.begin() + 1, command.words.end()}, terminal);
    return redirections.finish(terminal) ? status : failureStatus;
  }

  CommandSearch search = commandSearch();
  search.passedOver = [](const std::string& why) { writeAll(STDERR_FILENO, printable(why) + "\r\n"); };
  const std::optional<FoundProgram> program = findProgram(command.words.front(), search);
  if (!program) {
    say(terminal, "Bad command or file name");
    return failureStatus;
  }
  if (!redirections.apply(command, terminal)) return failureStatus;
  if (!redirections.outputWaitsForName()) execProgram(*program, command.words, terminal);
  const int status = runProgramAndWait(*program, command.words, terminal);
  return redirections.finish(terminal) ? status : failureStatus;
}
