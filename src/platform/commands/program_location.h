#pragma once
// Where the program's bundled commands live, and the COMSPEC entry that
// names the bundled interpreter when the environment has none.

#include <optional>
#include <string>

namespace vs {

// The directory of the bundled interpreter and LABEL.COM: libexec/volstamp
// beside the program (build tree) or under its prefix (installed).
std::optional<std::string> bundledCommandsDirectory();
// Puts COMSPEC=<bundled interpreter> into the environment when no COMSPEC
// entry is there; an explicit COMSPEC is kept.
void ensureComspec();

}  // namespace vs
