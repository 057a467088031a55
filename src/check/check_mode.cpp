/*
 * Reads the marks of each disk drive A stands for, compares them with the label record, and prints
 * a row per disk and a summary, as text or CSV. runCheck() collects the disks before building the
 * table, then formats rows into a buffer that writeAll() sends to standard output. The exit status
 * is 2 when drive A stands for nothing, 1 when output fails, and otherwise the table's own.
 */
#include "check/check_mode.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "check/collection_check.h"
#include "cli/standard_output.h"
#include "platform/disks/disk_marks.h"
#include "platform/disks/drive_report.h"
#include "platform/failure.h"
#include "platform/files/file_outcome.h"

namespace vs {
namespace {

// The longest name the plain lines pad to; a longer one only pushes its
// own line's columns on.
constexpr std::size_t kWidestPaddedName = 32;

// The disk a drive names (a device or an image the user named): opened
// without blocking, read only.
CheckedDisk readNamedDisk(const std::string& path) {
  CheckedDisk disk{path, std::nullopt, 0};
  const int fd = openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // A missing path, a node with no device behind it and an empty drive all count as not ready;
    // other open errors, such as EACCES, become an I/O error.
    disk.failure = errno == ENOENT || errno == ENXIO || errno == ENOMEDIUM ? err::DiskNotReady : err::DeviceIoError;
    return disk;
  }
  disk.marks = readDiskMarks(fd, &disk.failure);
  ::close(fd);
  return disk;
}

std::vector<CheckedDisk> readDisks(const MappedDrive& drive) {
  std::vector<CheckedDisk> disks;
  if (drive.holdsStack()) {
    const ImageStack& images = drive.stack->images;
    disks.reserve(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
      CheckedDisk disk{std::string(images.name(i)), std::nullopt, 0};
      disk.marks = readImageMarks(images.path(i), &disk.failure, images.file(i));
      // An image that could not be read is added too, with its failure, so the list keeps one
      // entry per image in stack order.
      disks.push_back(std::move(disk));
    }
  } else if (drive.path) {
    disks.push_back(readNamedDisk(*drive.path));
  }
  return disks;
}

bool writeAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int runCheck(const DriveMap& drives, CheckFormat format) {
  if (!drives.a.holdsStack() && !drives.a.path) {
    std::cerr << "volstamp: drive A stands for nothing; name a folder of images, an image or a drive with -a "
                 "or VOLSTAMP_DRIVE_A\n";
    return 2;
  }
  const RecordReading record = FileRecordReader().read();
  const CheckTable table = checkCollection(readDisks(drives.a), record);

  std::string out;
  std::size_t width = 0;
  // The width needs a pass over all rows before the first is printed. A longest name of 12 gives
  // 12; one of 50 gives 32.
  for (const CheckRow& row : table.rows) width = std::max(width, printable(row.disk.name).size());
  width = std::min(width, kWidestPaddedName);
  if (format == CheckFormat::Csv) out += checkCsvHeader();
  bool written = true;
  for (std::size_t i = 0; i < table.rows.size() && written; ++i) {
    out += format == CheckFormat::Csv ? checkCsvLine(table, i) : checkLine(table, i, width);
    // Sending the text in pieces of about 64 KiB keeps memory bounded for a large collection
    // without a write per row.
    if (out.size() >= 64 * 1024) {
      written = writeAll(out);
      out.clear();
    }
  }
  const std::string summary = "volstamp: " + checkSummary(table, record) + "\n";
  // The CSV table stays a table: its summary goes to standard error.
  if (format == CheckFormat::Csv) std::cerr << summary;
  else out += summary;
  // Sends what the loop left in the buffer, including the summary in text format; skipped once an
  // earlier write has failed.
  if (written) written = writeAll(out);
  if (!written) {
    std::cerr << "volstamp: " << standardOutputFault(errno) << "\n";
    return 1;
  }
  return table.status();
}

}  // namespace vs
