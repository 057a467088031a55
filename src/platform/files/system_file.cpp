/*
 * Reads a file to its end, to `limit` bytes or until no data is ready, retrying reads that a
 * signal interrupts.
 */
#include "platform/files/system_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_outcome.h"

namespace vs {

std::optional<std::string> readSystemFile(const std::string& path, std::size_t limit) {
  const int fd = openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::string text;
  bool failed = false;
  char buffer[8192];
  while (text.size() < limit) {
    const std::size_t wanted = std::min(sizeof buffer, limit - text.size());
    const ssize_t n = ::read(fd, buffer, wanted);
    if (n < 0 && errno == EINTR) continue;
    // An error after some bytes were read still returns those bytes; EAGAIN with none read gives
    // an empty text, not nullopt.
    if (n < 0) failed = errno != EAGAIN && text.empty();  // EAGAIN: nothing more there now
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (failed) return std::nullopt;
  return text;
}

}  // namespace vs
