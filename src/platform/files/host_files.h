#pragma once
// The host file system under the current drive, reduced to what the file
// channels need. Every operation returns 0 or an errno value; the channels
// turn that into the program's error numbers with hostErrorNumber.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vs {

enum class HostAccess { ReadWrite, WriteOnly, ReadOnly };

// A file reached through a symbolic link, or one with other names, is
// written only where the caller allows it: never (it opens for reading
// only), or when it is a regular file holding one counter record, 13 bytes
// with a length field of 11 (a LASTVOL.NUM shared between folders).
enum class LinkedFile { ReadOnly, CounterRecord };

struct HostStatus {
  bool isDirectory = false;
  bool isRegular = false;
  bool writable = false;  // some write bit in the mode (the read-only attribute is its absence)
  std::uint64_t size = 0;
};

// What a name stands for, without following a symbolic link at its end:
// the file's device and number, when it last changed (a file written in
// place is no longer the one it was), and whether it is a plain file (a
// regular file, not a link, with no other name).
struct HostIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t changed = 0;  // the status change time, in ns (a count of changes in memory)
  bool plainFile = false;
  bool operator==(const HostIdentity&) const = default;
};

struct HostDirectoryItem {
  std::string name;
  HostStatus status;
};

struct HostFreeSpace {
  std::uint64_t blockSize = 0;
  std::uint64_t freeBlocks = 0;
};

class HostFiles {
 public:
  using Handle = int;
  virtual ~HostFiles() = default;

  virtual int status(const std::string& path, HostStatus& out) = 0;
  virtual int identify(const std::string& path, HostIdentity& out) = 0;
  // Opens an existing regular file; anything else is refused (EACCES).
  virtual int open(const std::string& path, HostAccess access, LinkedFile linked, Handle& out) = 0;
  // Creates a new empty file with normal attributes and closes it; EEXIST
  // when something is there already.
  virtual int create(const std::string& path) = 0;
  // Reads up to `count` bytes; `done` is fewer only at the end of the file.
  virtual int readAt(Handle h, std::uint64_t offset, std::uint8_t* into, std::size_t count,
                     std::size_t& done) = 0;
  // One write; `done` may come back short when the disk is full.
  virtual int writeAt(Handle h, std::uint64_t offset, const std::uint8_t* from, std::size_t count,
                      std::size_t& done) = 0;
  virtual int truncate(Handle h, std::uint64_t size) = 0;
  virtual int size(Handle h, std::uint64_t& out) = 0;
  virtual int sync(Handle h) = 0;
  virtual int close(Handle h) = 0;
  virtual int remove(const std::string& path) = 0;
  // The entries of a directory, sorted by name, without "." and "..".
  virtual int list(const std::string& directory, std::vector<HostDirectoryItem>& out) = 0;
  virtual int freeSpace(const std::string& directory, HostFreeSpace& out) = 0;
};

// What the channels were doing when the host refused: the same errno means
// different things when creating (a full disk has no room for the entry)
// and when writing (the disk takes fewer bytes).
enum class HostOperation { Open, OpenForReading, Create, Read, Write, Sync, Close, Delete, Search };

int hostErrorNumber(int errnoValue, HostOperation operation);

}  // namespace vs
