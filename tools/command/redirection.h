#pragma once
// Standard input and output of a command, redirected to files as the
// command line asks. The terminal's own descriptors are kept aside first,
// so questions to the user never land in a redirected file.

#include <optional>

#include "platform/commands/command_line.h"
#include "platform/commands/hard_error_prompt.h"
#include "platform/commands/redirected_files.h"

namespace vs {

// The terminal as it was before any redirection: copies of standard input
// and output that are closed on exec (a started program finds its terminal
// through /dev/tty).
TerminalPort keepTerminal();

// The redirections of one command, from before it runs until it has ended.
class Redirections {
 public:
  // Opens the files of the command's redirections onto standard input and
  // output, by the rules of redirected_files.h. On a refusal the system's
  // message ("File not found", "File creation error") is written to the
  // terminal and false returned.
  bool apply(const ParsedCommand& command, const TerminalPort& terminal);

  // True when the output still has to take its name after the command:
  // then the command must end before this process does.
  bool outputWaitsForName() const { return output_ && output_->waitsForName(); }

  // After the command: the output takes its name. "File creation error"
  // and false when the name can no longer be replaced.
  bool finish(const TerminalPort& terminal);

 private:
  std::optional<RedirectedOutput> output_;
};

}  // namespace vs
