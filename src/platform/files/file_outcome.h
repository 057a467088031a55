#pragma once
// What became of a write to a host file that the program keeps beside
// LASTVOL.NUM (the stack position, the record of labels). These writes do
// not raise: the caller decides what a refusal means and shows `why`.

#include <string>
#include <sys/stat.h>

namespace vs {

struct FileOutcome {
  int error = 0;    // an errno value; 0 when done
  std::string why;  // words to show after "PATH: ", when not done
  bool ok() const { return error == 0; }
};

FileOutcome errnoOutcome(int error);

// Why a file that is there must not be written into: not a regular file,
// one with other names (unless replacing it, which leaves them alone), or
// read-only by its mode (whoever runs the program).
FileOutcome refusalToWrite(const struct stat& st, bool otherNamesAllowed);
FileOutcome symbolicLinkRefusal();
// A file of the kernel's own file systems (/proc, /sys and the like), which
// stat calls regular but which keeps nothing and changes the system when
// written: refused as not a regular file.
FileOutcome refusalOfKernelFile(int fd);

// The folder a path's file is in ("." for a bare name), and whether new
// entries may be made there: a folder without write bits refuses them, for
// root as well.
std::string folderOf(const std::string& path);
FileOutcome refusalToCreateIn(const std::string& folder);

// open(2), again after an interruption; -1 with errno set when it fails.
int openRetrying(const char* path, int flags, mode_t mode = 0);
// The file open on `fd` opened again with `flags`, through /proc: that very
// file, whatever its path names by now. -1 with errno set when it fails.
int reopenOpenFile(int fd, int flags);
// Makes a folder's entries durable (a name made or renamed there): 0, or
// the errno. A file system that cannot sync has nothing to make durable.
int syncFolder(const std::string& folder);

}  // namespace vs
