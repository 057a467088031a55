#pragma once
// Where the program's bundled commands live, and the COMSPEC entry that
// names the bundled interpreter when the environment has none.
//
// They are looked for in libexec/volstamp beside the program (the build
// tree), then where the install put them: the path from the configured
// bindir to the configured libexecdir, from the program's own folder
// (../libexec/volstamp, or ../lib/volstamp for a build with
// CMAKE_INSTALL_LIBEXECDIR=lib).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vs {

struct BundledCommands {
  std::vector<std::string> looked;       // every folder looked in, in order
  std::optional<std::string> directory;  // the first that holds COMMAND.COM
  std::vector<std::string> missing;      // of COMMAND.COM and LABEL.COM, those not there
};

// Looks from the folder of the program.
BundledCommands locateBundledCommands(const std::filesystem::path& programDirectory);
// Looks from the folder of this running program (/proc/self/exe).
BundledCommands locateBundledCommands();

// Puts COMSPEC=<bundled interpreter> into the environment when no COMSPEC
// entry is there; an explicit COMSPEC is kept.
void ensureComspec(const BundledCommands& commands);

// For --drives, '\n' ended: the bundled commands' folder and whether they
// are there; `comspec` is the user's COMSPEC, or null.
std::string bundledCommandsReport(const BundledCommands& commands, const char* comspec);

// For standard error after the screens, when the interpreter `path` could
// not be started (errno `error`) in a run: why, where it was looked for,
// and what to do. `comspecGiven`: COMSPEC came from the user.
std::string interpreterFailureMessage(const std::string& path, int error, const BundledCommands& commands,
                                      bool comspecGiven);

}  // namespace vs
