/*
 * Keeps a small file system in maps: directories by path with a writable flag, files by path
 * pointing at shared nodes, and open handles pointing at the same nodes. A path is normalised
 * before it is looked up, so different spellings of it meet at one key. Operations report errno
 * values, and most of them first ask whether a test has planned a failure for that kind of call.
 * Because a handle shares the node and not the path, a file whose name is removed can still be
 * read and written through handles already open.
 */
#include "platform/files/memory_host_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vs {
namespace {

// "/a/b" gives "/a" and "/a" gives "/". The root is its own parent, so code that walks up or
// compares parents has to treat "/" separately.
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is the name.
std::string baseNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// One slash between parts and none at the end, as the kernel reads a path.
std::string normalised(const std::string& raw) {
  std::string path;
  // A slash is dropped only when one was just kept: "//a//b/" becomes "/a/b/" here, and the loop
  // below takes off the last one. "." and ".." are kept as ordinary names.
  for (char c : raw)
    if (c != '/' || path.empty() || path.back() != '/') path += c;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

// The root must exist from the start: makeDirectory stops its recursion there, and parentError
// looks it up for top-level names.
MemoryHostFiles::MemoryHostFiles() { directories_["/"] = true; }

void MemoryHostFiles::makeDirectory(const std::string& rawPath, bool writable) {
  const std::string path = normalised(rawPath);
  // Missing parents are made writable whatever the flag asked for; parents already there keep
  // theirs.
  if (path != "/" && !directories_.count(parentOf(path))) makeDirectory(parentOf(path));
  directories_[path] = writable;
}

void MemoryHostFiles::removeDirectory(const std::string& rawPath) {
  const std::string path = normalised(rawPath);
  // The slash at the end keeps "/ab" from being taken for something below "/a".
  const std::string below = path + "/";
  std::erase_if(files_, [&](const auto& f) { return f.first.rfind(below, 0) == 0; });
  std::erase_if(directories_, [&](const auto& d) { return d.first == path || d.first.rfind(below, 0) == 0; });
}

void MemoryHostFiles::putFile(const std::string& rawPath, const std::string& bytes, bool writable) {
  const std::string path = normalised(rawPath);
  // This also marks an existing parent writable again, so a read-only directory is set up after
  // its files are put.
  makeDirectory(parentOf(path));
  auto& node = files_[path];
  // A file already there keeps its node, so its number stays the same and open handles see the new
  // bytes.
  if (!node) node = std::make_shared<Node>(Node{"", true, nextSerial_++});
  node->bytes = bytes;
  node->writable = writable;
  ++node->changes;
}

void MemoryHostFiles::setWritable(const std::string& rawPath, bool writable) {
  const std::string path = normalised(rawPath);
  if (auto f = files_.find(path); f != files_.end()) {
    f->second->writable = writable;
    ++f->second->changes;
  }
  if (auto d = directories_.find(path); d != directories_.end()) d->second = writable;
}

// A second plan for the same kind of call replaces the first.
void MemoryHostFiles::failNext(Call call, int errnoValue, int times) { failures_[call] = {errnoValue, times}; }

std::optional<std::string> MemoryHostFiles::file(const std::string& path) const {
  const auto f = files_.find(normalised(path));
  if (f == files_.end()) return std::nullopt;
  return f->second->bytes;
}

bool MemoryHostFiles::isDirectory(const std::string& path) const { return directories_.count(normalised(path)) != 0; }

bool MemoryHostFiles::isWritable(const std::string& rawPath) const {
  const std::string path = normalised(rawPath);
  if (const auto f = files_.find(path); f != files_.end()) return f->second->writable;
  const auto d = directories_.find(path);
  return d != directories_.end() && d->second;
}

// Counts files that still have a name; one removed while open no longer takes up capacity.
std::uint64_t MemoryHostFiles::used() const {
  std::uint64_t total = 0;
  for (const auto& f : files_) total += f.second->bytes.size();
  return total;
}

int MemoryHostFiles::injected(Call call) {
  const auto f = failures_.find(call);
  if (f == failures_.end()) return 0;
  const int e = f->second.first;
  // A count of 2 drops to 1, then to 0, where the plan is erased and the third call succeeds. A
  // negative count is never lowered, so it lasts until the failures are cleared.
  if (f->second.second > 0 && --f->second.second == 0) failures_.erase(f);
  return e;
}

int MemoryHostFiles::parentError(const std::string& path) const {
  const std::string parent = parentOf(normalised(path));
  if (directories_.count(parent)) return 0;
  // Only the direct parent is examined: with a file "/f", "/f/x" gives ENOTDIR but "/f/x/y" gives
  // ENOENT.
  return files_.count(parent) ? ENOTDIR : ENOENT;
}

// The pointer leads into the map and holds until that handle is closed; opening other files does
// not move it.
MemoryHostFiles::OpenFile* MemoryHostFiles::handle(Handle h) {
  const auto found = handles_.find(h);
  return found == handles_.end() ? nullptr : &found->second;
}

int MemoryHostFiles::status(const std::string& rawPath, HostStatus& out) {
  if (const int e = injected(Call::Status)) return e;
  const std::string path = normalised(rawPath);
  if (path != "/")
    if (const int e = parentError(path)) return e;
  out = HostStatus{};
  if (const auto d = directories_.find(path); d != directories_.end()) {
    out.isDirectory = true;
    out.writable = d->second;
    return 0;
  }
  const auto f = files_.find(path);
  if (f == files_.end()) return ENOENT;
  out.isRegular = true;
  out.writable = f->second->writable;
  out.size = f->second->bytes.size();
  return 0;
}

int MemoryHostFiles::identify(const std::string& rawPath, HostIdentity& out) {
  const std::string path = normalised(rawPath);
  out = HostIdentity{};
  // A directory is found but leaves the identity at its defaults, so plainFile stays false.
  if (directories_.count(path)) return 0;
  const auto f = files_.find(path);
  if (f == files_.end()) return parentError(path) ? parentError(path) : ENOENT;
  out.device = 1;
  out.inode = f->second->serial;
  out.changed = f->second->changes;
  out.plainFile = true;
  return 0;
}

// The link policy is ignored because this file system has no links. The file's writable flag does
// not stop an open for writing either.
int MemoryHostFiles::open(const std::string& rawPath, HostAccess access, LinkedFile, Handle& out) {
  const std::string path = normalised(rawPath);
  if (const int e = injected(Call::Open)) return e;
  if (const int e = parentError(path)) return e;
  const auto f = files_.find(path);
  if (f == files_.end()) return directories_.count(path) ? EACCES : ENOENT;
  if (readOnlyFileSystem_ && access != HostAccess::ReadOnly) return EROFS;
  // Numbers only go up, so a closed handle is not mistaken for a later one and answers EBADF.
  out = nextHandle_++;
  handles_[out] = {f->second, access};
  return 0;
}

int MemoryHostFiles::create(const std::string& rawPath) {
  const std::string path = normalised(rawPath);
  if (const int e = injected(Call::Create)) return e;
  if (const int e = parentError(path)) return e;
  // The order decides the answer when several reasons apply: an existing name gives EEXIST even on
  // a read-only file system or in a full directory.
  if (files_.count(path) || directories_.count(path)) return EEXIST;
  if (readOnlyFileSystem_) return EROFS;
  if (directoryFull_) return ENOSPC;
  files_[path] = std::make_shared<Node>(Node{"", true, nextSerial_++});
  return 0;
}

int MemoryHostFiles::readAt(Handle h, std::uint64_t offset, std::uint8_t* into, std::size_t count,
                            std::size_t& done) {
  done = 0;
  if (const int e = injected(Call::Read)) return e;
  OpenFile* f = handle(h);
  if (!f || f->access == HostAccess::WriteOnly) return EBADF;
  const std::string& bytes = f->node->bytes;
  // Reading at or past the end succeeds with nothing done; it also keeps the subtraction below
  // from wrapping.
  if (offset >= bytes.size()) return 0;
  done = std::min<std::uint64_t>(count, bytes.size() - offset);
  std::memcpy(into, bytes.data() + offset, done);
  return 0;
}

int MemoryHostFiles::writeAt(Handle h, std::uint64_t offset, const std::uint8_t* from, std::size_t count,
                             std::size_t& done) {
  done = 0;
  if (const int e = injected(Call::Write)) return e;
  OpenFile* f = handle(h);
  if (!f || f->access == HostAccess::ReadOnly) return EBADF;
  if (readOnlyFileSystem_) return EROFS;
  std::string& bytes = f->node->bytes;
  std::uint64_t fits = count;
  if (capacity_) {
    // A hole up to the offset takes room as well.
    const std::uint64_t room = *capacity_ > used() ? *capacity_ - used() : 0;
    // Overwriting existing bytes needs no room, only growth does. With a capacity of 1000, 900
    // used and a file of 300 bytes, maxEnd is 400: 200 bytes at offset 350 come back as 50, and at
    // offset 400 the answer is ENOSPC.
    const std::uint64_t maxEnd = bytes.size() + room;
    fits = offset >= maxEnd ? 0 : std::min<std::uint64_t>(count, maxEnd - offset);
    if (fits == 0 && count > 0) return ENOSPC;
  }
  done = static_cast<std::size_t>(fits);
  // Growing comes before the copy so that the target bytes exist; a gap before the offset reads as
  // zeros.
  if (offset + done > bytes.size()) bytes.resize(offset + done, '\0');
  std::memcpy(bytes.data() + offset, from, done);
  ++f->node->changes;
  return 0;
}

int MemoryHostFiles::truncate(Handle h, std::uint64_t size) {
  if (const int e = injected(Call::Truncate)) return e;
  OpenFile* f = handle(h);
  if (!f || f->access == HostAccess::ReadOnly) return EBADF;
  if (readOnlyFileSystem_) return EROFS;
  // Lengthens as well as cuts, filling with zeros; the capacity is not consulted here.
  f->node->bytes.resize(size, '\0');
  ++f->node->changes;
  return 0;
}

int MemoryHostFiles::size(Handle h, std::uint64_t& out) {
  if (const int e = injected(Call::Size)) return e;
  OpenFile* f = handle(h);
  if (!f) return EBADF;
  out = f->node->bytes.size();
  return 0;
}

int MemoryHostFiles::sync(Handle h) {
  if (const int e = injected(Call::Sync)) return e;
  if (!handle(h)) return EBADF;
  // Only syncs that succeed are counted.
  ++syncs_;
  return 0;
}

int MemoryHostFiles::close(Handle h) {
  // The handle is gone even when the close reports a failure.
  const bool known = handles_.erase(h) != 0;
  if (const int e = injected(Call::Close)) return e;
  return known ? 0 : EBADF;
}

int MemoryHostFiles::remove(const std::string& rawPath) {
  const std::string path = normalised(rawPath);
  if (const int e = injected(Call::Remove)) return e;
  if (const int e = parentError(path)) return e;
  if (directories_.count(path)) return EISDIR;
  if (!files_.count(path)) return ENOENT;
  if (readOnlyFileSystem_) return EROFS;
  // Drops the name only; the node lives on while a handle holds it.
  files_.erase(path);
  return 0;
}

int MemoryHostFiles::list(const std::string& rawDirectory, std::vector<HostDirectoryItem>& out) {
  out.clear();
  if (const int e = injected(Call::List)) return e;
  const std::string directory = normalised(rawDirectory);
  if (!directories_.count(directory)) return files_.count(directory) ? ENOTDIR : ENOENT;
  // Only direct children are listed. The root is left out because its parent is itself, and it
  // would otherwise appear in its own listing.
  for (const auto& d : directories_)
    if (d.first != "/" && d.first != directory && parentOf(d.first) == directory)
      out.push_back({baseNameOf(d.first), HostStatus{true, false, d.second, 0}});
  for (const auto& f : files_)
    if (parentOf(f.first) == directory)
      out.push_back({baseNameOf(f.first), HostStatus{false, true, f.second->writable, f.second->bytes.size()}});
  // Directories were added before files, so the two runs have to be merged into one order by name.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return 0;
}

int MemoryHostFiles::freeSpace(const std::string& directory, HostFreeSpace& out) {
  if (const int e = injected(Call::FreeSpace)) return e;
  if (!directories_.count(normalised(directory))) return ENOENT;
  out.blockSize = 512;
  // Without a capacity the room is a fixed 2880 blocks, however much is stored. With one, a partly
  // free block is not counted: 1000 bytes of room give 1 block.
  const std::uint64_t room = capacity_ ? (*capacity_ > used() ? *capacity_ - used() : 0) : 512ull * 2880;
  out.freeBlocks = room / 512;
  return 0;
}

}  // namespace vs
