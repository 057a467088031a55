#pragma once
// The host file system through POSIX calls.

#include <sys/stat.h>

#include "platform/files/host_files.h"

namespace vs {

// What the program makes of a file's stat record. A mode without any write
// bit is the read-only attribute, whoever runs the program (root included).
HostStatus hostStatusOf(const struct stat& st);

// Opens an existing file with `flags` (O_RDONLY, O_WRONLY | O_APPEND, ...)
// without blocking, so that a FIFO or device put where a file was expected
// cannot hang the open, and keeps it only when it is a regular file: then
// 0, the descriptor (close-on-exec, blocking again, never a controlling
// terminal) in `fd` and its stat record in `info`. Else an errno value,
// EACCES for anything but a regular file.
int openRegularFile(const std::string& path, int flags, int& fd, struct stat* info = nullptr);

class PosixHostFiles : public HostFiles {
 public:
  int status(const std::string& path, HostStatus& out) override;
  int identify(const std::string& path, HostIdentity& out) override;
  int open(const std::string& path, HostAccess access, LinkedFile linked, Handle& out) override;
  int create(const std::string& path) override;
  int readAt(Handle h, std::uint64_t offset, std::uint8_t* into, std::size_t count,
             std::size_t& done) override;
  int writeAt(Handle h, std::uint64_t offset, const std::uint8_t* from, std::size_t count,
              std::size_t& done) override;
  int truncate(Handle h, std::uint64_t size) override;
  int size(Handle h, std::uint64_t& out) override;
  int sync(Handle h) override;
  int close(Handle h) override;
  int remove(const std::string& path) override;
  int list(const std::string& directory, std::vector<HostDirectoryItem>& out) override;
  int freeSpace(const std::string& directory, HostFreeSpace& out) override;
};

}  // namespace vs
