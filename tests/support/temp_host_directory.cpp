/*
 * Makes real directories on the host for tests and, where mounting is permitted, a small tmpfs
 * over one of them. TempDirectory creates its directory when constructed and deletes the whole
 * tree when destroyed; SmallTmpfs owns one and mounts over its path, so files on the tmpfs go
 * through the same directory object. Failing to create, write or chmod throws, while a refused
 * mount is only remembered in mounted_ for the test to ask about.
 */
#include "temp_host_directory.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vs::testing {

TempDirectory::TempDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "volstamp-XXXXXX").string();
  // mkdtemp() replaces the X's in place, so it needs a writable buffer ending in a null byte.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDirectory::~TempDirectory() {
  // The error_code overload reports failure without throwing, as a destructor must.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDirectory::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + file(name));
}

std::optional<std::string> TempDirectory::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void TempDirectory::setMode(const std::string& name, unsigned mode) const {
  if (::chmod(file(name).c_str(), static_cast<mode_t>(mode)) != 0) throw std::runtime_error("chmod failed");
}

SmallTmpfs::SmallTmpfs(unsigned long bytes, unsigned inodes) {
  options_ = "size=" + std::to_string(bytes);
  if (inodes > 0) options_ += ",nr_inodes=" + std::to_string(inodes);
  mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options_.c_str()) == 0;
}

// Runs before dir_ is destroyed, so the tmpfs is detached before remove_all() reaches the
// directory under it.
SmallTmpfs::~SmallTmpfs() {
  if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
}

bool SmallTmpfs::remountReadOnly() const {
  return ::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, options_.c_str()) == 0;
}

void SmallTmpfs::fill(const std::string& name) const {
  const int fd = ::open(dir_.file(name).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  const std::vector<char> block(512, 'F');
  // Whole blocks go first for speed; single bytes then use up what is too small for a block.
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

}  // namespace vs::testing
