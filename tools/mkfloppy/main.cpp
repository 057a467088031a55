// mkfloppy IMAGE [SIZE]: writes a blank FAT12 floppy image of a standard
// size (360, 720, 1200, 1440 or 2880 KB; 1440 when no size is given).
// An existing file is never overwritten.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct FloppyFormat {
  std::string_view name;  // size in KB
  std::uint16_t totalSectors;
  std::uint8_t sectorsPerCluster;
  std::uint16_t rootEntries;
  std::uint8_t media;
  std::uint16_t sectorsPerFat;
  std::uint16_t sectorsPerTrack;
};

constexpr std::array<FloppyFormat, 5> kFormats{{
    {"360", 720, 2, 112, 0xFD, 2, 9},
    {"720", 1440, 2, 112, 0xF9, 3, 9},
    {"1200", 2400, 1, 224, 0xF9, 7, 15},
    {"1440", 2880, 1, 224, 0xF0, 9, 18},
    {"2880", 5760, 2, 240, 0xF0, 9, 36},
}};

constexpr std::uint16_t kSectorSize = 512;
constexpr std::uint8_t kFatCount = 2;

std::optional<FloppyFormat> formatNamed(std::string size) {
  if (!size.empty() && (size.back() == 'K' || size.back() == 'k')) size.pop_back();
  for (const FloppyFormat& f : kFormats)
    if (f.name == size) return f;
  return std::nullopt;
}

void putLe16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void putLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A serial number from the date and time, made the way DOS's FORMAT makes it.
std::uint32_t serialFromClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm t{};
  localtime_r(&now.tv_sec, &t);
  const auto hundredths = static_cast<std::uint32_t>(now.tv_nsec / 10000000);
  const std::uint32_t low = ((static_cast<std::uint32_t>(t.tm_mon + 1) << 8) | static_cast<std::uint32_t>(t.tm_mday)) +
                            ((static_cast<std::uint32_t>(t.tm_sec) << 8) | hundredths);
  const std::uint32_t high = ((static_cast<std::uint32_t>(t.tm_hour) << 8) | static_cast<std::uint32_t>(t.tm_min)) +
                             static_cast<std::uint32_t>(t.tm_year + 1900);
  return ((high & 0xFFFF) << 16) | (low & 0xFFFF);
}

std::vector<std::uint8_t> blankImage(const FloppyFormat& f, std::uint32_t serial) {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(f.totalSectors) * kSectorSize, 0);
  std::uint8_t* b = image.data();
  const std::uint8_t jump[3] = {0xEB, 0x3C, 0x90};
  std::memcpy(b, jump, 3);
  std::memcpy(b + 0x03, "VOLSTAMP", 8);
  putLe16(b + 0x0B, kSectorSize);
  b[0x0D] = f.sectorsPerCluster;
  putLe16(b + 0x0E, 1);  // reserved sectors: the boot sector
  b[0x10] = kFatCount;
  putLe16(b + 0x11, f.rootEntries);
  putLe16(b + 0x13, f.totalSectors);
  b[0x15] = f.media;
  putLe16(b + 0x16, f.sectorsPerFat);
  putLe16(b + 0x18, f.sectorsPerTrack);
  putLe16(b + 0x1A, 2);  // heads
  b[0x24] = 0x00;        // BIOS drive number of a floppy
  b[0x26] = 0x29;        // extended boot record: serial, label and type follow
  putLe32(b + 0x27, serial);
  std::memcpy(b + 0x2B, "NO NAME    ", 11);
  std::memcpy(b + 0x36, "FAT12   ", 8);
  // Boot code: ask the BIOS to try the next boot device, then halt.
  const std::uint8_t code[] = {0xCD, 0x18, 0xF4, 0xEB, 0xFD};
  std::memcpy(b + 0x3E, code, sizeof code);
  b[510] = 0x55;
  b[511] = 0xAA;

  for (std::uint8_t copy = 0; copy < kFatCount; ++copy) {
    std::uint8_t* fat = b + kSectorSize * (1 + static_cast<std::size_t>(copy) * f.sectorsPerFat);
    fat[0] = f.media;  // cluster 0 holds the media byte, cluster 1 the end mark
    fat[1] = 0xFF;
    fat[2] = 0xFF;
  }
  return image;
}

bool writeNewFile(const char* path, const std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::fprintf(stderr, "mkfloppy: %s: %s\n", path, std::strerror(errno));
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool ok = done == bytes.size() && ::fsync(fd) == 0;
  const int error = errno;
  if (::close(fd) != 0 || !ok) {
    std::fprintf(stderr, "mkfloppy: %s: %s\n", path, std::strerror(ok ? errno : error));
    ::unlink(path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // An image name that looks like an option is more likely a slip.
  if (argc < 2 || argc > 3 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: mkfloppy IMAGE [360|720|1200|1440|2880]\n");
    return argc == 2 && std::string(argv[1]) == "--help" ? 0 : 2;
  }
  const auto format = formatNamed(argc == 3 ? argv[2] : "1440");
  if (!format) {
    std::fprintf(stderr, "mkfloppy: unknown floppy size %s (360, 720, 1200, 1440 or 2880)\n", argv[2]);
    return 2;
  }
  return writeNewFile(argv[1], blankImage(*format, serialFromClock())) ? 0 : 1;
}
