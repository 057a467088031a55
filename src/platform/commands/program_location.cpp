#include "platform/commands/program_location.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace vs {

namespace fs = std::filesystem;

std::optional<std::string> bundledCommandsDirectory() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  const fs::path dir = exe.parent_path();
  for (const fs::path& candidate : {dir / "libexec" / "volstamp", dir.parent_path() / "libexec" / "volstamp"}) {
    if (fs::exists(candidate / "COMMAND.COM", ec)) return candidate.string();
  }
  return std::nullopt;
}

void ensureComspec() {
  if (std::getenv("COMSPEC") != nullptr) return;
  if (const auto dir = bundledCommandsDirectory()) ::setenv("COMSPEC", (*dir + "/COMMAND.COM").c_str(), 0);
}

}  // namespace vs
