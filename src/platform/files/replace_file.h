#pragma once
// Whole small files written so that a reader finds the old bytes or the
// new ones, never a mix, and read back without trusting what is there.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files/file_outcome.h"

namespace vs {

// Writes `bytes` into a new file beside `path` (created exclusively, never
// through a link), makes it durable, renames it over `path` and makes the
// folder durable. The new file gets 0666 less the umask, whatever mode the
// one there had; one that is a link, no regular file or read-only is
// refused, as is a read-only folder. Other
// names of the old file keep the old bytes: it is replaced, not written.
FileOutcome replaceFile(const std::string& path, std::string_view bytes);

// The whole file, at most `limit` bytes. Never follows a link, never
// blocks on a FIFO or device; error ENOENT when there is no file.
FileOutcome readSmallFile(const std::string& path, std::size_t limit, std::string& out);

}  // namespace vs
