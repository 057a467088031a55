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
};

// PATH from the environment; the own directory from /proc/self/exe.
CommandSearch commandSearch();

// The path of the program the name stands for; nullopt when there is none.
// A name with a directory part ("\TOOLS\X.COM", "./x.com") is looked up in
// that directory only, without regard to case.
std::optional<std::string> findProgram(const Text& name, const CommandSearch& search);

}  // namespace vs
