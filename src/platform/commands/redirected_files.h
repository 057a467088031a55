#pragma once
// The files that a command's redirections name, opened under the rules the
// program keeps for its own files: nothing is written through a symbolic
// link or into a file that has other names, no FIFO, device or directory is
// opened (nor can an open hang on one), and a file or folder whose mode has
// no write bit is read-only, also for root.

#include <optional>
#include <string>

namespace vs {

// "<": an existing regular file (a link to one is followed: reading changes
// nothing), opened for reading; -1 for anything else.
int openRedirectedInput(const std::string& path);

// ">" and ">>": the file a command's output goes into.
//
// ">" never writes into what the name stands for. The output goes into a
// new file of the same folder that has no name yet (mode as any new file
// gets), and finish() then puts it in the name's place, replacing a link
// rather than following it. Until then the name keeps its old content, and
// a command that never finishes (killed) leaves nothing behind. Where the
// folder's file system has no files without a name, the new file has a
// hidden name of its own meanwhile, which goes on every way out but
// SIGKILL: also on SIGTERM, SIGHUP, SIGQUIT and the break key in a process
// that asked for it (leftover_files.h).
//
// ">>" appends in place to an existing regular file of one name; to a name
// that does not exist it writes a new file as ">" does. A link, a file with
// other names or a special file is refused.
class RedirectedOutput {
 public:
  // nullopt when the name is refused: a FIFO, device, directory or socket,
  // a read-only file, a folder that takes no new entries (a name to be
  // replaced needs one), or for ">>" a link or a file with other names.
  static std::optional<RedirectedOutput> open(const std::string& path, bool append);

  RedirectedOutput(RedirectedOutput&& other) noexcept;
  RedirectedOutput& operator=(RedirectedOutput&& other) noexcept;
  RedirectedOutput(const RedirectedOutput&) = delete;
  RedirectedOutput& operator=(const RedirectedOutput&) = delete;
  // A new file not yet finished is discarded.
  ~RedirectedOutput();

  // Where the output is written (close-on-exec; put a copy on fd 1).
  int fd() const { return fd_; }
  // True while a new file waits for finish() to get its name.
  bool waitsForName() const { return waitsForName_; }

  // Gives a new file its name; true at once for a file appended in place.
  // The name is judged again first: when it has become something that may
  // not be replaced (a read-only file, a special file, a directory), or the
  // folder refuses the change, the new file is discarded and false returned.
  bool finish();

 private:
  RedirectedOutput(std::string path, int fd, std::string scratchName, bool waitsForName)
      : path_(std::move(path)), fd_(fd), scratchName_(std::move(scratchName)), waitsForName_(waitsForName) {}

  std::string path_;
  int fd_ = -1;
  // The folder entry the new file has while it is being written, where the
  // folder's file system cannot hold a file without a name; "" otherwise.
  std::string scratchName_;
  bool waitsForName_ = false;
};

}  // namespace vs
