// The floor under a batch: the least a program can do to label every image
// of a folder and have each label durable. For each image, in the order a
// batch takes them (natural order of the names ending in .img): open it,
// read the boot sector, write the root directory's first entry as a label
// entry and the boot sector's label field, flush (fdatasync) and close.
// No checks beyond the boot sector's geometry, no record, no counter file:
// what is left of a batch once everything it promises is taken away.
//
//   bench_batch_floor FOLDER FIRST_NUMBER
//
// Exit status 0 when every image got its label.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/disks/natural_order.h"

namespace {

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

bool labelImage(const std::string& path, unsigned long number) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char boot[512];
  bool ok = ::pread(fd, boot, sizeof boot, 0) == static_cast<ssize_t>(sizeof boot);
  if (ok) {
    char label[12];
    std::snprintf(label, sizeof label, "%011lu", number);
    // FAT12/16: the root follows the reserved sectors and the FATs.
    const std::uint64_t sector = le16(boot + 0x0B);
    const std::uint64_t root = (le16(boot + 0x0E) + static_cast<std::uint64_t>(boot[0x10]) * le16(boot + 0x16)) * sector;
    unsigned char entry[32] = {};
    std::memcpy(entry, label, 11);
    entry[11] = 0x08;  // volume label
    ok = ::pwrite(fd, entry, sizeof entry, static_cast<off_t>(root)) == static_cast<ssize_t>(sizeof entry) &&
         ::pwrite(fd, label, 11, 0x2B) == 11 && ::fdatasync(fd) == 0;
  }
  return ::close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_batch_floor FOLDER FIRST_NUMBER\n");
    return 2;
  }
  const std::string folder = argv[1];
  unsigned long number = std::strtoul(argv[2], nullptr, 10);
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 1;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".img") == 0) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return vs::naturalLess(a, b); });
  for (const std::string& name : names)
    if (!labelImage(folder + "/" + name, number++)) return 1;
  return 0;
}
