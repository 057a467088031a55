#include "batch/batch_mode.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>

#include "batch/batch_drive.h"
#include "batch/batch_output.h"
#include "batch/stored_number_record.h"
#include "cli/standard_output.h"
#include "labeling/stored_number_file.h"
#include "platform/commands/label_disk.h"
#include "platform/disks/disk_changer.h"
#include "platform/disks/drive_report.h"
#include "platform/disks/fat_volume.h"
#include "platform/error_trap.h"
#include "platform/files/counter_lock.h"
#include "platform/files/label_record.h"
#include "platform/files/working_directory.h"
#include "platform/label_sequence.h"
#include "platform/terminal/signals.h"
#include "platform/text_number.h"

namespace vs {
namespace {

constexpr const char* kNumberFile = stored_number::kFileName;

std::size_t terminalWidth(int fd) {
  winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void complain(const std::string& line) { std::cerr << "volstamp: " << line << "\n"; }

std::string signalName(int n) {
  switch (n) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGPIPE: return "SIGPIPE";
    default: return "signal " + std::to_string(n);
  }
}

// The counter a stored text gives, as the labeling start takes it; a text
// that gives none is said, since the labels then start at 00000000000.
void warnAboutStoredNumber(int loadError, const Text& stored, const Text& first) {
  if (loadError != 0) {
    complain(std::string(kNumberFile) + ": " + ErrorTrap::message(loadError) + ": no number could be read; the "
             "labels start at " + printable(first) + ", as G and then C would start them");
    return;
  }
  try {
    toCounter(numericValue(stored));
  } catch (const Failure& failure) {
    complain(std::string(kNumberFile) + " holds " + printable(stored) + ", which gives no counter (" +
             ErrorTrap::message(failure.number) + "); the labels start at " + printable(first) +
             ", as G and then C would start them");
  }
}

class Batch {
 public:
  explicit Batch(DriveMap& drives)
      : drives_(drives),
        directory_(workingDirectory()),
        number_(directory_),
        changer_(drives, kNumberFile),
        output_(STDOUT_FILENO, ::isatty(STDOUT_FILENO) == 1, terminalWidth(STDOUT_FILENO)) {}

  int run();

 private:
  int prepare();
  // Labels image `index`; false when the batch must stop (a save refused).
  bool labelImage(std::size_t index);
  int summary(int stopSignal, bool imagesLeft);
  bool outputLost(bool imagesLeft);

  DriveMap& drives_;
  BatchDrive drive_;
  std::string directory_;
  StoredNumberRecord number_;
  DriveMapChanger changer_;
  BatchOutput output_;
  Text stored_;
  std::optional<LabelSequence> sequence_;
  Text next_;  // the label the next image gets
  std::optional<FileLabelRecord> record_;
  bool recordRefusalSaid_ = false;
  std::size_t labeled_ = 0, failed_ = 0, damaged_ = 0, handled_ = 0;
  Text firstWritten_, lastWritten_;
  std::string lastImage_;
};

int Batch::prepare() {
  // The start-up's check, then G's load: a first run starts at
  // 00000000001.
  if (const int e = number_.startupCheck()) {
    complain(std::string(kNumberFile) + ": " + ErrorTrap::message(e) + "; nothing labeled: a batch saves the next "
             "number there after every image");
    return 1;
  }
  const int loadError = number_.load(stored_);
  // A number that cannot be read is not a missing one: labels from
  // 00000000000 would go onto disks that may already carry them.
  if (loadError != 0 && loadError != err::BadRecordLength) {
    complain(std::string(kNumberFile) + ": " + ErrorTrap::message(loadError) + ": the stored number cannot be "
             "read; nothing labeled: check the file and the disk it is on");
    return 1;
  }
  // The image the program would put in at start: the one after the last
  // labeled, when LASTVOL.POS goes with the number.
  changer_.loadPositions();
  sequence_.emplace(stored_);
  next_ = sequence_->next();
  const std::size_t start = drive_.start(), count = drive_.count();
  if (start >= count) {
    output_.say("volstamp: drive A: all " + std::to_string(count) + " images " + drive_.where() +
                " are labeled (" + kPositionFileName + " is past the last one); nothing to do\n");
    return 0;
  }
  warnAboutStoredNumber(loadError, stored_, next_);
  // Both saves made once before any disk is touched: a file that cannot
  // be written stops the batch before it labels an image it could not
  // account for.
  if (loadError == 0)
    if (const int e = number_.store(stored_)) {
      complain(std::string(kNumberFile) + ": " + ErrorTrap::message(e) + "; nothing labeled");
      return 1;
    }
  if (const FileOutcome saved = changer_.savePositions(stored_); !saved.ok()) {
    complain(std::string(kPositionFileName) + ": " + saved.why + "; nothing labeled");
    return 1;
  }
  if (const auto path = labelRecordPath()) record_.emplace(*path);
  output_.say("volstamp: drive A: " +
              (count == 1 ? drive_.where()
                          : "images " + std::to_string(start + 1) + " to " + std::to_string(count) + " of " +
                                std::to_string(count) + " " + drive_.where()) +
              "; first label " + printable(next_) + " (" + kNumberFile + ")\n");
  return -1;
}

// The order makes every stop safe. The label is on the disk (flushed)
// before anything says it is; then the record line; then LASTVOL.POS
// (replaced whole, made durable) names the next image with the next
// number; then LASTVOL.NUM holds that number (written in place, flushed).
// A stop before LASTVOL.POS leaves both files as they were: the rerun
// writes the same label onto the same image again. A stop between the
// two leaves LASTVOL.POS one label ahead of LASTVOL.NUM: the rerun puts
// the image before the saved one back in, which again gets the stored
// number, its own. So no number is skipped and none is used twice.
bool Batch::labelImage(std::size_t index) {
  drive_.putIn(index);
  exportDrives(drives_);
  const Text label = checkVolumeLabel(next_).label;
  const LabelDiskOutcome outcome =
      labelDisk({'A', label, LabelQuestions::NeverAsk, {}, record_ ? &*record_ : nullptr});
  if (!outcome.record.ok() && !recordRefusalSaid_) {
    output_.clearProgress();
    complain("record not written: " + printable(record_->path()) + ": " + outcome.record.why +
             "; the labels go on without it");
    recordRefusalSaid_ = true;
  }
  ++handled_;
  lastImage_ = printable(drive_.name(index));
  if (outcome.written()) {
    ++labeled_;
    if (firstWritten_.empty()) firstWritten_ = label;
    lastWritten_ = label;
  } else {
    ++failed_;
    if (outcome.left == DiskLeft::Damaged) ++damaged_;
  }
  // A failed image keeps its number for the next one, unless bytes of it
  // may be on this disk: then the next image gets the next number, so
  // that no two disks can ever carry one label.
  if (outcome.numberUsed()) next_ = sequence_->next();
  drive_.putIn(index + 1);
  exportDrives(drives_);
  if (const FileOutcome saved = changer_.savePositions(next_); !saved.ok()) {
    output_.image(index + 1, drive_.count(), drive_.name(index), label, outcome.written(), outcome.result,
                  outcome.left);
    output_.finish();
    complain(std::string(kPositionFileName) + ": " + saved.why + "; stopped: the next run labels " + lastImage_ +
             " again");
    return false;
  }
  if (const int e = number_.store(next_)) {
    output_.image(index + 1, drive_.count(), drive_.name(index), label, outcome.written(), outcome.result,
                  outcome.left);
    output_.finish();
    complain(std::string(kNumberFile) + ": " + ErrorTrap::message(e) + "; stopped: the next run labels " +
             lastImage_ + " again");
    return false;
  }
  output_.image(index + 1, drive_.count(), drive_.name(index), label, outcome.written(), outcome.result,
                  outcome.left);
  return true;
}

int Batch::summary(int stopSignal, bool imagesLeft) {
  output_.finish();
  std::string line = "volstamp: " + std::to_string(labeled_) + " of " + std::to_string(handled_) + " labeled";
  if (labeled_ > 0)
    line += labeled_ == 1 ? " (" + printable(firstWritten_) + ")"
                          : " (" + printable(firstWritten_) + " to " + printable(lastWritten_) + ")";
  if (failed_ > 0) line += ", " + std::to_string(failed_) + " failed";
  if (damaged_ > 0) line += " (" + std::to_string(damaged_) + " damaged)";
  line += "; " + std::string(kNumberFile) + " holds " + printable(next_);
  if (stopSignal != 0) line += "; stopped by " + signalName(stopSignal) + " after " + lastImage_;
  if (imagesLeft) line += ": run again to go on";
  output_.say(line + "\n");
  if (stopSignal != 0) return 128 + stopSignal;
  return failed_ > 0 ? 1 : 0;
}

int Batch::run() {
  if (const auto problem = BatchDrive::of(drives_.a, drive_)) {
    complain(problem->culprit + " " + problem->why);
    return 2;
  }
  exportDrives(drives_);
  // As the program: a second one counting with the same LASTVOL.NUM
  // touches nothing.
  CounterLock lock;
  if (const auto holder = lock.claim(directory_, kNumberFile)) {
    std::cerr << counterInUseMessage(directory_, kNumberFile, *holder);
    return 1;
  }
  // A signal from outside only asks the batch to stop after the image it
  // is labeling; the label write itself holds every signal until it is
  // flushed.
  signals::install();
  if (const int status = prepare(); status >= 0) return outputLost(false) ? 1 : status;
  for (std::size_t index = drive_.start(); index < drive_.count(); ++index) {
    if (outputLost(true)) return 1;
    if (!labelImage(index)) return 1;
    int stop = signals::pendingEnd();
    if (stop == 0 && output_.broken()) stop = SIGPIPE;
    if (stop != 0) return summary(stop, index + 1 < drive_.count());
  }
  const int status = summary(0, false);
  return outputLost(false) ? 1 : status;
}

// Standard output that cannot be written (a full disk; not a reader that
// has gone, which stops the batch as SIGPIPE would) stops the batch before
// the next image: nobody would see what it did.
bool Batch::outputLost(bool imagesLeft) {
  if (!output_.broken() || output_.error() == EPIPE) return false;
  std::string line = standardOutputFault(output_.error());
  if (imagesLeft) line += lastImage_.empty() ? "; nothing labeled" : "; stopped after " + lastImage_ + ": run again to go on";
  complain(line);
  return true;
}

}  // namespace

int runBatch(DriveMap& drives) { return Batch(drives).run(); }

}  // namespace vs
