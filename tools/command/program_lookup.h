#pragma once
// Finding the program a command name stands for, as the system's
// interpreter finds it: names matched without regard to case, a name with
// an extension taken as it stands, one without tried with .COM, then .EXE.
// Batch files are never run.

#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace vs {

// The current directory, the directories of PATH, then the interpreter's
// own directory of bundled commands.
std::vector<std::string> commandSearchDirectories();

// The path of the program the name stands for; nullopt when there is none.
// A name with a directory part ("\TOOLS\X.COM", "./x.com") is looked up in
// that directory only.
std::optional<std::string> findProgram(const Text& name, const std::vector<std::string>& directories);

}  // namespace vs
