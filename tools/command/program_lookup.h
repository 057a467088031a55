#pragma once
// Finding the program a command name stands for, as the system's
// interpreter finds it: a name with an extension taken as it stands, one
// without tried with .COM, then .EXE. Batch files are never run.
//
// The directories are searched in order: the current directory, those of
// PATH, then the interpreter's own directory of bundled commands. In the
// current directory and the own directory names match without regard to
// case (the directory is read). On PATH, whose directories can hold
// thousands of entries, only the name as typed, in upper case and in lower
// case are tried, so the lookup costs the same however large they are.
//
// A folder others may write into must not put a program in root's way: a
// program of the current folder is taken only when it, and every link on
// the way to it, is owned by the user running the interpreter or by root,
// and the program can be written by nobody but its owner. Any other is
// passed over (said once) and the search goes on. What was judged is what
// runs: the program is held open and started through that descriptor.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace vs {

struct CommandSearch {
  std::vector<std::string> path;  // PATH's directories; an empty entry is "."
  // The own directory, asked for only when the search gets there; "" when
  // it is unknown.
  std::function<std::string()> ownDirectory;
  // Told, once a lookup, why a program of the current folder was passed over.
  std::function<void(const std::string& line)> passedOver;
};

struct FoundProgram {
  std::string path;
  // The program judged in the current folder, opened O_PATH and
  // close-on-exec, to be started through (runProgram); -1 for the others.
  int fd = -1;
};

// PATH from the environment; the own directory from /proc/self/exe.
CommandSearch commandSearch();

// The path of the program the name stands for; nullopt when there is none.
// A name with a directory part ("\TOOLS\X.COM", "./x.com") is looked up in
// that directory only, without regard to case.
std::optional<FoundProgram> findProgram(const Text& name, const CommandSearch& search);

// execv of the program, through its descriptor when it has one; returns
// only when that fails, with errno set.
void runProgram(const FoundProgram& program, char* const argv[]);

}  // namespace vs
