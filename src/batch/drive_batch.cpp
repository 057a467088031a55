#include "batch/drive_batch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <unordered_set>

#include "batch/batch_number.h"
#include "batch/batch_output.h"
#include "batch/stored_number_record.h"
#include "labeling/stored_number_file.h"
#include "platform/commands/label_disk.h"
#include "platform/disks/disk_marks.h"
#include "platform/disks/drive_report.h"
#include "platform/disks/drive_state.h"
#include "platform/disks/fat_volume.h"
#include "platform/error_trap.h"
#include "platform/files/counter_lock.h"
#include "platform/files/label_record.h"
#include "platform/files/record_index.h"
#include "platform/files/working_directory.h"
#include "platform/label_sequence.h"
#include "platform/terminal/signals.h"

namespace vs {
namespace {

constexpr const char* kNumberFile = stored_number::kFileName;
constexpr int kPollMs = 1000;

// A terminal on standard input, read a key at a time without echo while
// the batch runs; Ctrl+C still ends it as a signal. Put back at the end.
// A batch started in the background leaves the terminal alone: changing
// its mode would stop the batch (SIGTTOU).
class KeyInput {
 public:
  KeyInput() {
    if (::isatty(STDIN_FILENO) != 1 || ::tcgetpgrp(STDIN_FILENO) != ::getpgrp() ||
        ::tcgetattr(STDIN_FILENO, &saved_) != 0)
      return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    active_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  ~KeyInput() {
    if (active_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  KeyInput(const KeyInput&) = delete;
  KeyInput& operator=(const KeyInput&) = delete;

  bool active() const { return active_; }
  // Reads what was typed; true when it held a q.
  bool quitTyped() {
    char keys[64];
    const ssize_t n = ::read(STDIN_FILENO, keys, sizeof keys);
    for (ssize_t i = 0; i < n; ++i)
      if (keys[i] == 'q' || keys[i] == 'Q') return true;
    return false;
  }

 private:
  termios saved_{};
  bool active_ = false;
};

std::optional<DiskMarks> marksOfDisk(const std::string& device) {
  int fd;
  do {
    fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  auto marks = readDiskMarks(fd);
  ::close(fd);
  return marks;
}

// Two readings of the disk in a drive. Two that found no FAT volume are
// taken for the same disk: an unreadable disk left in is not another one,
// and is not tried again every second.
bool sameDisk(const std::optional<DiskMarks>& a, const std::optional<DiskMarks>& b) {
  if (!a || !b) return !a && !b;
  return a->serial == b->serial && a->label == b->label;
}

class DriveBatch {
 public:
  DriveBatch(DriveMap& drives, std::optional<unsigned> count)
      : drives_(drives),
        device_(*drives.a.path),
        directory_(workingDirectory()),
        number_(directory_),
        terminal_(::isatty(STDOUT_FILENO) == 1),
        output_(STDOUT_FILENO, terminal_, batchTerminalWidth(STDOUT_FILENO)),
        count_(count) {}

  int run();

 private:
  enum class Wait { Done, Stop };
  Wait pause();
  Wait waitForDisk();
  Wait waitUntilTakenOut(const std::optional<DiskMarks>& disk);
  // Labels the disk in the drive; false when the batch must stop (a save refused).
  bool labelTheDisk();
  // The next number past the labels carried, saved; false (said) when it
  // cannot be, `unsaved` saying what LASTVOL.NUM is left with.
  bool moveOn(const std::string& unsaved);
  // What the batch waits for: the progress line on a terminal.
  void waiting(const std::string& what);
  int summary();

  DriveMap& drives_;
  std::string device_;
  std::string directory_;
  StoredNumberRecord number_;
  bool terminal_;
  BatchOutput output_;
  std::optional<unsigned> count_;
  KeyInput keys_;
  Text stored_;
  std::optional<LabelSequence> sequence_;
  Text next_;
  std::optional<FileLabelRecord> record_;
  // Labels the disks of this batch carry: never given to another.
  std::unordered_set<Text> carried_;
  bool recordRefusalSaid_ = false;
  bool goneSaid_ = false;
  int stopSignal_ = 0;
  bool quit_ = false;
  std::size_t disks_ = 0, labeled_ = 0, failed_ = 0, passed_ = 0;
  Text firstWritten_, lastWritten_;
  std::optional<DiskMarks> lastDisk_;
};

// Waits a moment for a signal or a key; Stop once the batch is to end.
DriveBatch::Wait DriveBatch::pause() {
  pollfd fds[2] = {{signals::wakeFd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  const int n = ::poll(fds, keys_.active() ? 2 : 1, kPollMs);
  if (n > 0 && (fds[0].revents & POLLIN) != 0) signals::drainWake();
  if (n > 0 && keys_.active() && (fds[1].revents & POLLIN) != 0 && keys_.quitTyped()) quit_ = true;
  stopSignal_ = signals::pendingEnd();
  if (stopSignal_ == 0 && output_.broken()) stopSignal_ = SIGPIPE;
  return stopSignal_ != 0 || quit_ ? Wait::Stop : Wait::Done;
}

void DriveBatch::waiting(const std::string& what) {
  output_.progress(what + (terminal_ && keys_.active() ? " (q stops)" : ""));
}

DriveBatch::Wait DriveBatch::waitForDisk() {
  for (;;) {
    const DriverAnswer answer = askDriver(*kernelDriveRequests(device_), 1);
    if (answer.medium == DriverMedium::Disk) {
      goneSaid_ = false;
      return Wait::Done;
    }
    if (answer.medium == DriverMedium::NoDevice && !goneSaid_) {
      output_.clearProgress();
      batchComplaint(printable(device_) + " has no device behind it: plug the drive in again; waiting for it");
      goneSaid_ = true;
    }
    if (pause() == Wait::Stop) return Wait::Stop;
  }
}

// Until the drive's change line says the disk was taken out (a floppy
// controller drive), the medium is gone, or another disk is in.
DriveBatch::Wait DriveBatch::waitUntilTakenOut(const std::optional<DiskMarks>& disk) {
  for (;;) {
    const auto taken = diskTakenOut(*kernelDriveRequests(device_));
    if (taken == true) return Wait::Done;
    if (!taken && !sameDisk(marksOfDisk(device_), disk)) return Wait::Done;
    if (pause() == Wait::Stop) return Wait::Stop;
  }
}

bool DriveBatch::labelTheDisk() {
  ++disks_;
  const std::string name = "disk " + std::to_string(disks_);
  const auto marks = marksOfDisk(device_);
  lastDisk_ = marks;
  // A disk put back that the record shows labeled already keeps its label
  // and uses no number. Nor does another disk get that label: one put back
  // after a batch stopped between its record line and the save of the
  // number after it carries the number LASTVOL.NUM still holds.
  if (marks) {
    const RecordReading record = FileRecordReader().read();
    if (const DiskVerdict verdict = judgeDisk(record, *marks, DiskChooser::Program); verdict.passBy) {
      ++passed_;
      const Text& carried = verdict.labeled->labelWritten;
      output_.say(name + " already labeled " + printable(carried) + "\n");
      carried_.insert(carried);
      if (carried != next_) return true;
      return moveOn("it still holds " + printable(carried) + ", which " + name + " carries");
    }
  }
  exportDrives(drives_);
  const Text label = checkVolumeLabel(next_).label;
  const LabelDiskOutcome outcome = labelDisk({'A', label, LabelQuestions::NeverAsk, {}, record_ ? &*record_ : nullptr});
  if (!outcome.record.ok() && !recordRefusalSaid_) {
    output_.clearProgress();
    batchComplaint("record not written: " + printable(record_->path()) + ": " + outcome.record.why +
                   "; the labels go on without it");
    recordRefusalSaid_ = true;
  }
  if (outcome.written()) {
    ++labeled_;
    if (firstWritten_.empty()) firstWritten_ = label;
    lastWritten_ = label;
    lastDisk_ = marksOfDisk(device_);
  } else {
    ++failed_;
  }
  std::string line = batchImageLine(name, label, outcome.written(), outcome.result, outcome.left);
  if (!outcome.written() && terminal_) line = "\a" + line;
  output_.say(line);
  if (!outcome.numberUsed()) return true;
  carried_.insert(label);
  return moveOn(printable(label) + " is on " + name + ", and the next run starts with it again");
}

bool DriveBatch::moveOn(const std::string& unsaved) {
  if (!nextUncarriedLabel(*sequence_, carried_, next_)) {
    batchComplaint("every label the counter gives is on a disk of this batch already; stopped");
    return false;
  }
  if (const int e = number_.store(next_)) {
    batchComplaint(std::string(kNumberFile) + ": " + ErrorTrap::message(e) + "; stopped: " + unsaved);
    return false;
  }
  return true;
}

int DriveBatch::summary() {
  output_.finish();
  std::string line =
      "volstamp: " + std::to_string(labeled_) + " labeled" + batchLabelRange(labeled_, firstWritten_, lastWritten_);
  if (passed_ > 0) line += ", " + std::to_string(passed_) + " already labeled";
  if (failed_ > 0) line += ", " + std::to_string(failed_) + " failed";
  line += "; " + std::string(kNumberFile) + " holds " + printable(next_);
  if (stopSignal_ != 0) line += "; stopped by " + batchSignalName(stopSignal_);
  output_.say(line + "\n");
  // A disk that failed was said, and another took its place: the run did
  // what it was asked.
  return stopSignal_ != 0 ? 128 + stopSignal_ : 0;
}

int DriveBatch::run() {
  CounterLock lock;
  if (const auto holder = lock.claim(directory_, kNumberFile)) {
    std::cerr << counterInUseMessage(directory_, kNumberFile, *holder);
    return 1;
  }
  signals::install();
  int loadError = 0;
  if (const auto status = loadBatchNumber(number_, stored_, loadError)) return *status;
  sequence_.emplace(stored_);
  next_ = sequence_->next();
  if (const auto status = saveBatchNumberFirst(number_, loadError, stored_, next_)) return *status;
  // A batch stopped after a disk's record line and before the number after
  // it was saved left that disk's own label in LASTVOL.NUM. The disk need
  // not be put back to be passed by, so the record's last write tells.
  if (const RecordedWrite* last = FileRecordReader().read().index.lastOk(); last && last->labelWritten == next_) {
    carried_.insert(next_);
    if (!moveOn("it still holds " + printable(next_) + ", which the record shows written onto " +
                printable(last->device)))
      return 1;
    output_.say("volstamp: " + std::string(kNumberFile) + " held " + printable(last->labelWritten) +
                ", which the record shows written onto " + printable(last->device) + "; it now holds " +
                printable(next_) + "\n");
  }
  if (const auto path = labelRecordPath()) record_.emplace(*path);
  output_.say("volstamp: drive A: " + printable(device_) + "; first label " + printable(next_) + " (" + kNumberFile +
              "); insert a disk" + (count_ ? ", " + std::to_string(*count_) + " in all" : std::string()) + "\n");

  waiting("waiting for a disk in " + printable(device_));
  for (;;) {
    if (waitForDisk() == Wait::Stop) break;
    if (!labelTheDisk()) {
      output_.finish();
      return 1;
    }
    if (count_ && labeled_ >= *count_) break;
    waiting("insert the next disk");
    if (waitUntilTakenOut(lastDisk_) == Wait::Stop) break;
  }
  return summary();
}

}  // namespace

bool driveIsBlockDevice(const MappedDrive& drive) {
  if (drive.holdsStack() || !drive.path) return false;
  struct stat info {};
  return ::stat(drive.path->c_str(), &info) == 0 && S_ISBLK(info.st_mode);
}

int runDriveBatch(DriveMap& drives, std::optional<unsigned> count) { return DriveBatch(drives, count).run(); }

}  // namespace vs
