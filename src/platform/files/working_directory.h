#pragma once
// The folder the program runs in, as the directory of the current drive.

#include <string>

namespace vs {

// Its absolute path; "." when the system has no path for it (the folder
// was removed, or its path is too long). Through "." the file channels
// still reach that very folder, and a removed one fails as a missing path.
std::string workingDirectory();

}  // namespace vs
