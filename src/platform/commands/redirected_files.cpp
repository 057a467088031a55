#include "platform/commands/redirected_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/commands/leftover_files.h"
#include "platform/disks/held_signals.h"
#include "platform/files/posix_host_files.h"

namespace vs {
namespace {

// Less the umask, as for any new file.
constexpr mode_t kNewFileMode = 0666;
constexpr int kScratchAttempts = 100;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A new entry, or one replaced, needs a folder with a write bit.
bool folderTakesChanges(const std::string& path) {
  struct stat st {};
  if (::stat(folderOf(path).c_str(), &st) != 0) return false;
  const HostStatus folder = hostStatusOf(st);
  return folder.isDirectory && folder.writable;
}

// What a name stands for, the name itself looked at (a link is not followed).
enum class NameState { Missing, Link, WritableFile, Refused };

NameState stateOf(const std::string& path, struct stat& st) {
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? NameState::Missing : NameState::Refused;
  if (S_ISLNK(st.st_mode)) return NameState::Link;
  const HostStatus status = hostStatusOf(st);
  return status.isRegular && status.writable ? NameState::WritableFile : NameState::Refused;
}

// A hidden name of this process's own beside the path, for a new file on its
// way to the path's name.
std::string scratchName(const std::string& path, int attempt) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

// A scratch name is made and put on the list of leftovers in one stretch:
// a signal in between would leave it behind.
int createScratch(const std::string& path, std::string& name) {
  const HeldSignals held;
  for (int attempt = 0; attempt < kScratchAttempts; ++attempt) {
    const std::string tried = scratchName(path, attempt);
    int fd;
    do {
      fd = ::open(tried.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, kNewFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      name = tried;
      removeOnAnyExit(tried);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Gives the file without a name a scratch name beside the path: through the
// descriptor itself where the system allows it, else through /proc.
std::optional<std::string> linkScratch(int fd, const std::string& path) {
  const std::string viaProc = "/proc/self/fd/" + std::to_string(fd);
  const HeldSignals held;
  for (int attempt = 0; attempt < kScratchAttempts; ++attempt) {
    const std::string tried = scratchName(path, attempt);
    if (::linkat(fd, "", AT_FDCWD, tried.c_str(), AT_EMPTY_PATH) != 0 &&
        (errno == EEXIST || ::linkat(AT_FDCWD, viaProc.c_str(), AT_FDCWD, tried.c_str(), AT_SYMLINK_FOLLOW) != 0)) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    removeOnAnyExit(tried);
    return tried;
  }
  return std::nullopt;
}

// Removes the scratch name, and takes it off the list of leftovers.
void dropScratch(std::string& name) {
  if (name.empty()) return;
  ::unlink(name.c_str());
  keepFromRemoval(name);
  name.clear();
}

}  // namespace

int openRedirectedInput(const std::string& path) {
  int fd = -1;
  return openRegularFile(path, O_RDONLY, fd) == 0 ? fd : -1;
}

std::optional<RedirectedOutput> RedirectedOutput::open(const std::string& path, bool append) {
  struct stat st {};
  const NameState state = stateOf(path, st);
  if (state == NameState::Refused || (append && state == NameState::Link)) return std::nullopt;

  if (append && state == NameState::WritableFile) {
    if (st.st_nlink != 1) return std::nullopt;
    int fd = -1;
    struct stat opened {};
    if (openRegularFile(path, O_WRONLY | O_APPEND | O_NOFOLLOW, fd, &opened) != 0) return std::nullopt;
    // Still the file judged above: nothing was put in its place meanwhile.
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino || opened.st_nlink != 1 ||
        !hostStatusOf(opened).writable) {
      ::close(fd);
      return std::nullopt;
    }
    return RedirectedOutput(path, fd, "", false);
  }

  if (!folderTakesChanges(path)) return std::nullopt;
  int fd;
  do {
    fd = ::open(folderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) return RedirectedOutput(path, fd, "", true);
  // A file system that has no files without a name.
  std::string scratch;
  fd = createScratch(path, scratch);
  if (fd < 0) return std::nullopt;
  return RedirectedOutput(path, fd, scratch, true);
}

RedirectedOutput::RedirectedOutput(RedirectedOutput&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(other.fd_),
      scratchName_(std::move(other.scratchName_)),
      waitsForName_(other.waitsForName_) {
  other.fd_ = -1;
  other.scratchName_.clear();
  other.waitsForName_ = false;
}

RedirectedOutput& RedirectedOutput::operator=(RedirectedOutput&& other) noexcept {
  std::swap(path_, other.path_);
  std::swap(fd_, other.fd_);
  std::swap(scratchName_, other.scratchName_);
  std::swap(waitsForName_, other.waitsForName_);
  return *this;
}

RedirectedOutput::~RedirectedOutput() {
  if (fd_ >= 0) ::close(fd_);
  dropScratch(scratchName_);
}

bool RedirectedOutput::finish() {
  if (!waitsForName_) return true;
  waitsForName_ = false;
  struct stat st {};
  bool done = stateOf(path_, st) != NameState::Refused && folderTakesChanges(path_);
  if (done && scratchName_.empty()) {
    const std::optional<std::string> linked = linkScratch(fd_, path_);
    done = linked.has_value();
    if (linked) scratchName_ = *linked;
  }
  if (done) done = ::rename(scratchName_.c_str(), path_.c_str()) == 0;
  if (done) {
    keepFromRemoval(scratchName_);
    scratchName_.clear();
  }
  dropScratch(scratchName_);
  return done;
}

}  // namespace vs
