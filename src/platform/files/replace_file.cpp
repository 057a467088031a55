#include "platform/files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace vs {
namespace {

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// A file system that cannot sync has nothing to make durable.
int syncFd(int fd) { return ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno; }

// A name beside the file that nothing else uses: the process and a count.
std::string temporaryName(const std::string& path, unsigned attempt) {
  return path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

}  // namespace

FileOutcome replaceFile(const std::string& path, std::string_view bytes) {
  const std::string folder = folderOf(path);
  if (FileOutcome refused = refusalToCreateIn(folder); !refused.ok()) return refused;
  struct stat old {};
  const bool exists = ::lstat(path.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return errnoOutcome(errno);
  if (exists)
    if (FileOutcome refused = refusalToWrite(old, true); !refused.ok()) return refused;

  std::string temporary;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = temporaryName(path, attempt);
    fd = openRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno != EEXIST) return errnoOutcome(errno);
  }
  if (fd < 0) return errnoOutcome(EEXIST);

  // The new file has the mode of any new file (0666 less the umask): the
  // one it replaces may have been planted with setuid or world-write bits.
  int error = writeAll(fd, bytes);
  if (error == 0) error = syncFd(fd);
  if (::close(fd) != 0 && errno != EINTR && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return errnoOutcome(error);
  }
  if (const int e = syncFolder(folder))
    return {e, std::string("written, but its folder could not be made durable: ") + errnoOutcome(e).why};
  return {};
}

FileOutcome readSmallFile(const std::string& path, std::size_t limit, std::string& out) {
  out.clear();
  const int fd = openRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ELOOP ? symbolicLinkRefusal() : errnoOutcome(errno);
  struct stat st {};
  FileOutcome outcome;
  if (::fstat(fd, &st) != 0) outcome = errnoOutcome(errno);
  else if (!S_ISREG(st.st_mode)) outcome = {EINVAL, "not a regular file"};
  else if (static_cast<std::uint64_t>(st.st_size) > limit)
    outcome = {EFBIG, "longer than " + std::to_string(limit) + " bytes"};
  // Read one byte past the limit, so that a file that grows is seen too.
  if (outcome.ok()) out.resize(limit + 1);
  std::size_t done = 0;
  while (outcome.ok() && done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) outcome = errnoOutcome(errno);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(done);
  if (outcome.ok() && done > limit) outcome = {EFBIG, "longer than " + std::to_string(limit) + " bytes"};
  if (!outcome.ok()) out.clear();
  return outcome;
}

}  // namespace vs
