#pragma once
// Runs command lines through the command interpreter named by COMSPEC, as
// a child program on a pseudo-terminal that this program owns.
//
// While the child runs its output is written into the console model with
// teletype rules (its escape sequences dropped), over the whole screen or
// only inside the rows and columns the screen leaves the command
// (Console::keepCommandOutputTo), and shown with the display cursor on, at
// most 25 times a second; the keys
// typed go to the child. Keys it has not read when it ends go back into
// the key queue, in order, as on a system where the program and its child
// share one keyboard queue. Afterwards the cursor stays where the output
// left it, moved back into the text window by one line end when it ended
// below it.
//
// The break key (Ctrl+C) is the command's while it runs: the keys typed
// before it are thrown away and the command gets SIGINT; the keys after it
// are the program's. The end of the keyboard's input reaches the command
// as its terminal's end-of-file character, after the keys before it. A
// command still running 2 s after either gets SIGTERM, and SIGKILL 1 s
// later, its whole process group; but not while it is inside a held write
// it has announced (held_write.h): what falls due then waits until the
// write is left, for at most 30 s.

#include <optional>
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
  // is printed then. An ending signal while the child runs is passed on to
  // it; it has 2 s to end (to finish a write it must not leave half done)
  // before SIGKILL, and then the program ends (ProgramExit). The child's
  // own exit status is not looked at.
  void runCommand(const Text& commandLine) override;

  // The first interpreter that could not be started in this run, and why
  // (errno), to be said once the screens are gone.
  struct Unstarted {
    std::string path;
    int error;
  };
  const std::optional<Unstarted>& unstarted() const { return unstarted_; }

 private:
  Console& console_;
  Keyboard& keyboard_;
  std::optional<Unstarted> unstarted_;
};

}  // namespace vs
