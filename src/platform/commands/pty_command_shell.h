#pragma once
// Runs command lines through the command interpreter named by COMSPEC, as
// a child program on a pseudo-terminal that this program owns.
//
// While the child runs its output is written into the console model with
// teletype rules over the whole screen (its escape sequences dropped) and
// shown with the display cursor on; the keys typed go to the child. Keys
// it has not read when it ends go back into the key queue, in order, as on
// a system where the program and its child share one keyboard queue.
// Afterwards the cursor stays where the output left it, moved back into
// the text window by one line end when it ended below it.

#include <string>

#include "platform/terminal/console.h"
#include "platform/files/file_store.h"
#include "platform/terminal/keyboard.h"

namespace vs {

// The longest command line the interpreter takes ("/C " and it fill the
// 127-byte tail).
inline constexpr std::size_t kLongestCommandLine = 124;

// The interpreter to start: the value of the first environment entry that
// begins exactly with "COMSPEC=", else "\COMMAND.COM". A name beginning with
// a backslash is taken from the root of the current drive, which for this
// program is the working directory `currentDirectory`.
std::string interpreterPath(const std::string& currentDirectory);

class PtyCommandShell : public CommandShell {
 public:
  PtyCommandShell(Console& console, Keyboard& keyboard) : console_(console), keyboard_(keyboard) {}

  // Failure 5 for a command line over 124 characters or an interpreter that
  // cannot be started, 7 when memory or processes run out; nothing runs or
  // is printed then. An ending signal while the child runs ends it and then
  // ends the program (ProgramExit). The child's own exit status is not
  // looked at.
  void runCommand(const Text& commandLine) override;

 private:
  Console& console_;
  Keyboard& keyboard_;
};

}  // namespace vs
