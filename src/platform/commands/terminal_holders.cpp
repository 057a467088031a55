/*
 * Walks the numbered entries of /proc and, for each process but the caller, looks through its fd
 * directory for a descriptor on the terminal's device number. A directory that cannot be opened
 * counts as holding nothing. The result is a snapshot: processes may start, exit or close the
 * terminal during the walk.
 */
#include "platform/commands/terminal_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vs {
namespace {

// The number a /proc entry is named by; -1 for any other name.
long numberNamed(const char* name) {
  if (*name < '0' || *name > '9') return -1;
  char* end = nullptr;
  const long number = std::strtol(name, &end, 10);
  return *end == '\0' ? number : -1;
}

bool holds(int procFd, const char* pid, dev_t terminal) {
  const int fds = ::openat(procFd, (std::string(pid) + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fds < 0) return false;
  DIR* dir = ::fdopendir(fds);
  if (dir == nullptr) {
    ::close(fds);
    return false;
  }
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (numberNamed(entry->d_name) < 0) continue;
    struct stat info {};
    // With flags 0 the entry's link is followed, so `info` describes the open file itself. st_rdev
    // is the device a node stands for; st_dev would be the file system the node lies on.
    if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == terminal) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::vector<pid_t> processesHoldingTerminal(dev_t terminal) {
  std::vector<pid_t> holders;
  const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (procFd < 0) return holders;
  DIR* proc = ::fdopendir(procFd);
  if (proc == nullptr) {
    ::close(procFd);
    return holders;
  }
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(proc)) {
    const long pid = numberNamed(entry->d_name);
    if (pid <= 0 || pid == self) continue;
    if (holds(::dirfd(proc), entry->d_name, terminal)) holders.push_back(static_cast<pid_t>(pid));
  }
  ::closedir(proc);
  return holders;
}

}  // namespace vs
