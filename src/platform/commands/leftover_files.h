#pragma once
// Files a process makes for a moment under a name of its own (a command's
// output on its way to its name, where the folder's file system has no
// files without a name), removed on every way out: also when a signal ends
// the process, which runs no destructors. Safe in a signal handler.

#include <string>

namespace vs {

// Takes `path` on the list of what goes on the way out (at most a few at a
// time; past that it is left to the caller alone).
void removeOnAnyExit(const std::string& path);
// Takes it off again, once it has been removed or has got its real name.
void keepFromRemoval(const std::string& path);
// Removes everything on the list; async-signal-safe.
void removeLeftoverFiles();

// In a process that keeps such files: SIGTERM, SIGHUP and SIGQUIT remove
// them and then end the process as they would have.
void removeLeftoversOnEndingSignals();

}  // namespace vs
