#include "batch/batch_mode.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>

#include "batch/batch_drive.h"
#include "batch/batch_number.h"
#include "batch/drive_batch.h"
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

class Batch {
 public:
  Batch(DriveMap& drives, std::optional<unsigned> count)
      : drives_(drives),
        count_(count),
        directory_(workingDirectory()),
        number_(directory_),
        changer_(drives, kNumberFile),
        output_(STDOUT_FILENO, ::isatty(STDOUT_FILENO) == 1, batchTerminalWidth(STDOUT_FILENO)) {}

  int run();

 private:
  int prepare();
  // Labels image `index`; false when the batch must stop (a save refused).
  bool labelImage(std::size_t index);
  int summary(int stopSignal, bool imagesLeft);
  bool outputLost(bool imagesLeft);

  DriveMap& drives_;
  std::optional<unsigned> count_;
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
  int loadError = 0;
  if (const auto status = loadBatchNumber(number_, stored_, loadError)) return *status;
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
  if (const auto status = saveBatchNumberFirst(number_, loadError, stored_, next_)) return *status;
  if (const FileOutcome saved = changer_.savePositions(stored_); !saved.ok()) {
    batchComplaint(std::string(kPositionFileName) + ": " + saved.why + "; nothing labeled");
    return 1;
  }
  if (const auto path = labelRecordPath()) record_.emplace(*path);
  output_.say("volstamp: drive A: " +
              (count == 1 ? drive_.where()
                          : "images " + std::to_string(start + 1) + " to " + std::to_string(count) + " of " +
                                std::to_string(count) + " " + drive_.where()) +
              "; first label " + printable(next_) + " (" + kNumberFile + ")\n");
  if (const std::string left = drive_.leftOut(); !left.empty()) output_.say("volstamp: left out: " + left + "\n");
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
    batchComplaint("record not written: " + printable(record_->path()) + ": " + outcome.record.why +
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
    batchComplaint(std::string(kPositionFileName) + ": " + saved.why + "; stopped: the next run labels " + lastImage_ +
             " again");
    return false;
  }
  if (const int e = number_.store(next_)) {
    output_.image(index + 1, drive_.count(), drive_.name(index), label, outcome.written(), outcome.result,
                  outcome.left);
    output_.finish();
    batchComplaint(std::string(kNumberFile) + ": " + ErrorTrap::message(e) + "; stopped: the next run labels " +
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
  if (stopSignal != 0) line += "; stopped by " + batchSignalName(stopSignal) + " after " + lastImage_;
  if (imagesLeft) line += ": run again to go on";
  output_.say(line + "\n");
  if (stopSignal != 0) return 128 + stopSignal;
  return failed_ > 0 ? 1 : 0;
}

int Batch::run() {
  if (driveIsBlockDevice(drives_.a)) return runDriveBatch(drives_, count_);
  if (count_) {
    batchComplaint("--count goes only with a batch on a drive (-a /dev/fd0); a stack's batch labels it to its end");
    return 2;
  }
  if (const auto problem = BatchDrive::of(drives_.a, drive_)) {
    batchComplaint(problem->culprit + " " + problem->why);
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
  batchComplaint(line);
  return true;
}

}  // namespace

int runBatch(DriveMap& drives, std::optional<unsigned> count) { return Batch(drives, count).run(); }

}  // namespace vs
