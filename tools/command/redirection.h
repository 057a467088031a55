#pragma once
// Standard input and output of a command, redirected to files as the
// command line asks. The terminal's own descriptors are kept aside first,
// so questions to the user never land in a redirected file.

#include "platform/commands/command_line.h"
#include "platform/commands/hard_error_prompt.h"

namespace vs {

// The terminal as it was before any redirection: copies of standard input
// and output that are closed on exec (a started program finds its terminal
// through /dev/tty).
TerminalPort keepTerminal();

// Opens the files of the command's redirections onto standard input and
// output. On failure the system's message ("File not found",
// "File creation error") is written to the terminal and false returned.
bool applyRedirections(const ParsedCommand& command, const TerminalPort& terminal);

}  // namespace vs
