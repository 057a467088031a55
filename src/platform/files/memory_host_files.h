#pragma once
// A host file system held in memory, for tests: files and directories by
// path, and the faults a real one can show (read-only files and
// directories, a full disk, a directory without room for another entry, a
// write-protected file system, a vanished current directory, any errno on
// the next call). Permission bits are not enforced, as for root; the
// channels judge the read-only attribute from the mode themselves.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/host_files.h"

namespace vs {

class MemoryHostFiles : public HostFiles {
 public:
  enum class Call { Status, Open, Create, Read, Write, Truncate, Size, Sync, Close, Remove, List, FreeSpace };

  MemoryHostFiles();

  // Setting up. Paths are absolute, "/" separated; parents are made as needed.
  void makeDirectory(const std::string& path, bool writable = true);
  // The directory and everything below it disappear (open files stay usable).
  void removeDirectory(const std::string& path);
  void putFile(const std::string& path, const std::string& bytes, bool writable = true);
  void setWritable(const std::string& path, bool writable);
  // Total bytes all files may hold; a write beyond it comes back short.
  void setCapacity(std::optional<std::uint64_t> bytes) { capacity_ = bytes; }
  // Creating a file fails with ENOSPC.
  void setDirectoryFull(bool full) { directoryFull_ = full; }
  // Every change fails with EROFS, as on a write-protected disk.
  void setReadOnlyFileSystem(bool readOnly) { readOnlyFileSystem_ = readOnly; }
  // The next `times` calls of that kind fail with the errno (-1: all of them).
  void failNext(Call call, int errnoValue, int times = 1);
  void clearFailures() { failures_.clear(); }

  // Looking at the result.
  std::optional<std::string> file(const std::string& path) const;
  bool isDirectory(const std::string& path) const;
  bool isWritable(const std::string& path) const;
  std::size_t openHandles() const { return handles_.size(); }
  int syncs() const { return syncs_; }
  std::uint64_t used() const;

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

 private:
  struct Node {
    std::string bytes;
    bool writable = true;
    std::uint64_t serial = 0;  // the file's number
    std::uint64_t changes = 0;  // how often it was written or its mode set
  };
  struct OpenFile {
    std::shared_ptr<Node> node;
    HostAccess access;
  };

  int injected(Call call);
  int parentError(const std::string& path) const;
  OpenFile* handle(Handle h);

  std::map<std::string, std::shared_ptr<Node>> files_;
  std::map<std::string, bool> directories_;  // path -> writable
  std::map<Handle, OpenFile> handles_;
  std::map<Call, std::pair<int, int>> failures_;  // errno, calls left
  std::optional<std::uint64_t> capacity_;
  bool directoryFull_ = false;
  bool readOnlyFileSystem_ = false;
  Handle nextHandle_ = 3;
  std::uint64_t nextSerial_ = 1;
  int syncs_ = 0;
};

}  // namespace vs
