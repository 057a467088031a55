#include "platform/files/counter_lock.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/terminal/safe_text.h"

namespace vs {
namespace {

constexpr const char* kPrefix = "volstamp/counter/";
// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;
// Refused programs leave a connection each in the holder's queue; past
// this many a refused program no longer learns the holder's pid.
constexpr int kBacklog = 64;

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string hex(unsigned long long n) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%llx", n);
  return buffer;
}

// The path a stored number file really has: symbolic links followed one by
// one, each relative target taken from the folder of its link, up to the
// first name that is no link (or does not exist yet).
std::string followLinks(std::string path) {
  for (int hops = 0; hops < kMostLinks; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) break;
    std::string next(target, static_cast<std::size_t>(n));
    path = next.front() == '/' ? next : parentOf(path) + "/" + next;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The socket names for the file: its folder and final name, and the file
// itself when it exists.
std::vector<std::string> lockNames(const std::string& directory, const std::string& name) {
  std::vector<std::string> names;
  const std::string path = followLinks((directory == "/" ? "" : directory) + "/" + name);
  struct stat folder {};
  if (::stat(parentOf(path).c_str(), &folder) == 0) {
    std::string finalName = nameOf(path);
    // An abstract name holds at most 107 bytes.
    if (finalName.size() > 48) {
      unsigned long long h = 14695981039346656037ull;  // FNV-1a
      for (unsigned char c : finalName) h = (h ^ c) * 1099511628211ull;
      finalName = "#" + hex(h);
    }
    names.push_back(std::string(kPrefix) + "d" + hex(folder.st_dev) + "." + hex(folder.st_ino) + "/" + finalName);
  }
  struct stat file {};
  if (::stat(path.c_str(), &file) == 0)
    names.push_back(std::string(kPrefix) + "f" + hex(file.st_dev) + "." + hex(file.st_ino));
  return names;
}

socklen_t abstractAddress(const std::string& name, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  const std::size_t length = std::min(name.size(), sizeof address.sun_path - 1);
  std::memcpy(address.sun_path + 1, name.data(), length);  // sun_path[0] stays 0: abstract
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

enum class Bind { Taken, InUse, Unavailable };

Bind bindName(const std::string& name, int& fd) {
  fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Bind::Unavailable;
  sockaddr_un address;
  const socklen_t length = abstractAddress(name, address);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    const int e = errno;
    ::close(fd);
    fd = -1;
    return e == EADDRINUSE ? Bind::InUse : Bind::Unavailable;
  }
  ::listen(fd, kBacklog);  // without it the name still holds; only the pid stays unknown
  return Bind::Taken;
}

// Who listens on the name: its credentials come with a connection, which
// never waits (a full queue is refused at once).
CounterHolder askHolder(const std::string& name) {
  CounterHolder holder;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return holder;
  sockaddr_un address;
  const socklen_t length = abstractAddress(name, address);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid > 0) holder.pid = peer.pid;
  }
  ::close(fd);
  if (!holder.pid) return holder;
  const std::string process = "/proc/" + std::to_string(*holder.pid);
  std::ifstream comm(process + "/comm");
  if (std::string program; std::getline(comm, program) && !program.empty()) holder.program = program;
  char folder[PATH_MAX];
  const ssize_t n = ::readlink((process + "/cwd").c_str(), folder, sizeof folder);
  if (n > 0 && static_cast<std::size_t>(n) < sizeof folder)
    holder.workingDirectory = std::string(folder, static_cast<std::size_t>(n));
  return holder;
}

}  // namespace

std::optional<CounterHolder> CounterLock::claim(const std::string& directory, const std::string& name) {
  release();
  for (const std::string& lockName : lockNames(directory, name)) {
    int fd = -1;
    switch (bindName(lockName, fd)) {
      case Bind::Taken:
        sockets_.push_back(fd);
        break;
      case Bind::InUse:
        release();
        return askHolder(lockName);
      case Bind::Unavailable:
        break;
    }
  }
  return std::nullopt;
}

void CounterLock::release() {
  for (int fd : sockets_) ::close(fd);
  sockets_.clear();
}

std::string counterInUseMessage(const std::string& directory, const std::string& name, const CounterHolder& holder) {
  // The other process's name and folder are whatever its user made them.
  std::string who = holder.program ? printable(*holder.program) : "another program";
  if (holder.pid) {
    who += " (process " + std::to_string(*holder.pid);
    if (holder.workingDirectory) who += ", working in " + printable(*holder.workingDirectory);
    who += ")";
  } else {
    who += " (its process is not known)";
  }
  return "volstamp: " + printable(directory == "/" ? "" : directory) + "/" + printable(name) + " is in use by " + who +
         ".\nOnly one volstamp at a time may count with one " + name +
         ": end the other one first, or start this one in another folder.\n";
}

}  // namespace vs
