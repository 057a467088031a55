#pragma once
// Files of the system's own trees (/proc, /sys, or a tree standing in for
// them under VOLSTAMP_SYSTEM_ROOT), read as far as they go without waiting:
// opened without blocking, so a FIFO there or a device put in a file's
// place cannot hang the program, read until the end, until nothing more is
// there to read now, or until `limit` bytes.

#include <cstddef>
#include <optional>
#include <string>

namespace vs {

// What the file held; nullopt when it cannot be opened or read at all.
std::optional<std::string> readSystemFile(const std::string& path, std::size_t limit);

}  // namespace vs
