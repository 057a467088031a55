#include "batch/batch_mode.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <unordered_set>
#include <vector>

#include "batch/batch_drive.h"
#include "batch/batch_number.h"
#include "batch/drive_batch.h"
#include "batch/batch_output.h"
#include "batch/stored_number_record.h"
#include "cli/standard_output.h"
#include "labeling/stored_number_file.h"
#include "platform/commands/label_disk.h"
#include "platform/disks/drive_report.h"
#include "platform/disks/fat_volume.h"
#include "platform/error_trap.h"
#include "platform/files/counter_lock.h"
#include "platform/files/label_record.h"
#include "platform/files/record_index.h"
#include "platform/files/working_directory.h"
#include "platform/label_sequence.h"
#include "platform/terminal/signals.h"
#include "platform/text_number.h"

namespace vs {
namespace {

constexpr const char* kNumberFile = stored_number::kFileName;

// Images saved together: their record lines in one write and one flush,
// then LASTVOL.NUM once (see Batch::labelImage). A group ends after so many
// images or so long, whichever comes first, and whenever the batch stops;
// VOLSTAMP_BATCH_GROUP=N makes it every N images, however long they take.
constexpr std::size_t kGroupImages = 64;
constexpr std::size_t kMostGroupImages = 4096;
constexpr std::chrono::milliseconds kGroupTime{500};
constexpr const char* kGroupVariable = "VOLSTAMP_BATCH_GROUP";

struct GroupSize {
  std::size_t images = kGroupImages;
  bool timed = true;
};

// nullopt for a value that is no number of images.
std::optional<GroupSize> groupSize() {
  const char* value = std::getenv(kGroupVariable);
  if (value == nullptr) return GroupSize{};
  std::size_t n = 0;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || n > kMostGroupImages) return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(*p - '0');
  }
  if (n < 1 || n > kMostGroupImages) return std::nullopt;
  return GroupSize{n, false};
}

// The record could not be read: without it the images already labeled
// cannot be told from the others.
std::string unreadableRecord(const RecordReading& record) {
  return printable(record.path) + ": " + record.why.why +
         "; nothing labeled: without the record of labels written the images labeled already cannot be told "
         "from the others (make it readable, name another with VOLSTAMP_RECORD, or set VOLSTAMP_RECORD= to "
         "label every image again)";
}

class Batch {
 public:
  Batch(DriveMap& drives, std::optional<unsigned> count)
      : drives_(drives),
        count_(count),
        directory_(workingDirectory()),
        number_(directory_),
        output_(STDOUT_FILENO, ::isatty(STDOUT_FILENO) == 1, batchTerminalWidth(STDOUT_FILENO)) {}

  int run();

 private:
  int prepare();
  // Reads every image's marks: which are already labeled, and the labels
  // they carry. The count of those left to label.
  std::size_t scan();
  // The next label of the sequence that no image of the stack carries.
  bool advance();
  void warnPastTheWrap() const;
  // With nothing left to label: LASTVOL.NUM moved on past a label that an
  // image of the stack carries. The exit status.
  int movePastCarriedNumber();
  // Labels image `index`; false when the batch must stop (a save refused).
  bool labelImage(std::size_t index);
  // Saves the images labeled since the last save; false (said) when
  // LASTVOL.NUM cannot be saved, which stops the batch.
  bool saveGroup();
  int summary(int stopSignal, bool imagesLeft);
  bool outputLost(bool imagesLeft);

  DriveMap& drives_;
  std::optional<unsigned> count_;
  BatchDrive drive_;
  std::string directory_;
  StoredNumberRecord number_;
  BatchOutput output_;
  Text stored_;
  std::optional<LabelSequence> sequence_;
  Text next_;  // the label the next image gets
  RecordReading memory_;
  // Per image: the label it carries when it is already labeled, else "".
  std::vector<Text> labeledAs_;
  // Per image not passed by: the label it carries now ("" for none).
  std::vector<Text> carries_;
  // Labels that images of this stack carry, written ok by a run or left on
  // an image that could not be labeled: never given to another image.
  std::unordered_set<Text> carried_;
  std::optional<GroupedLabelRecord> record_;
  GroupSize group_;
  std::size_t unsaved_ = 0;  // images tried since the last save
  std::chrono::steady_clock::time_point groupStarted_;
  bool recordRefusalSaid_ = false;
  std::size_t labeled_ = 0, failed_ = 0, damaged_ = 0, passed_ = 0;
  Text firstWritten_, lastWritten_;
  std::string lastImage_;
};

std::size_t Batch::scan() {
  const std::size_t count = drive_.count();
  labeledAs_.assign(count, Text());
  carries_.assign(count, Text());
  std::size_t left = 0;
  for (std::size_t index = 0; index < count; ++index) {
    const std::optional<DiskMarks> marks = drive_.marks(index);
    if (marks && judgeDisk(memory_, *marks, DiskChooser::Program).passBy) {
      labeledAs_[index] = marks->label;
      carried_.insert(marks->label);
    } else {
      ++left;
      if (marks) carries_[index] = marks->label;
    }
  }
  return left;
}

bool Batch::advance() { return nextUncarriedLabel(*sequence_, carried_, next_); }

// A label past the counter's wrap (00000-32768 and on) is read as the
// number in front of its minus sign, so G and then C start again there;
// said, since the labels then go on from 00000000000 rather than on from
// the stored one (a text that gives no counter at all is said elsewhere).
void Batch::warnPastTheWrap() const {
  if (stored_.find('-') == Text::npos) return;
  try {
    toCounter(numericValue(stored_));
  } catch (const Failure&) {
    return;
  }
  if (LabelSequence(stored_).next() == stored_) return;
  batchComplaint(std::string(kNumberFile) + " holds " + printable(stored_) +
                 ", a label past the counter's wrap; the labels start at " + printable(next_) +
                 ", as G and then C would start them");
}

// A batch stopped after the record line of its last image and before the
// number after it was saved leaves that image's own label in LASTVOL.NUM.
// Left there, the next batch or G would give it to a second disk, of this
// folder or of another counted with the same file.
int Batch::movePastCarriedNumber() {
  sequence_.emplace(stored_);
  const Text first = LabelSequence(stored_).next();
  if (!carried_.contains(first)) return 0;
  if (!advance()) {
    batchComplaint("every label the counter gives is on an image of this stack already");
    return 1;
  }
  if (const int e = number_.store(next_)) {
    batchComplaint(std::string(kNumberFile) + ": " + ErrorTrap::message(e) + "; it still holds " + printable(first) +
                   ", which an image of this stack carries");
    return 1;
  }
  output_.say("volstamp: " + std::string(kNumberFile) + " held " + printable(first) +
              ", which an image of this stack carries; it now holds " + printable(next_) + "\n");
  return 0;
}

int Batch::prepare() {
  int loadError = 0;
  if (const auto status = loadBatchNumber(number_, stored_, loadError)) return *status;
  memory_ = FileRecordReader().read();
  if (memory_.state == RecordReading::State::Unreadable) {
    batchComplaint(unreadableRecord(memory_));
    return 1;
  }
  const std::size_t count = drive_.count();
  const std::size_t left = scan();
  if (left == 0) {
    output_.say("volstamp: drive A: " +
                (drive_.holdsStack() ? "all " + std::to_string(count) + " images " + drive_.where() + " are"
                                     : drive_.where() + " is") +
                " already labeled; nothing to do\n");
    return movePastCarriedNumber();
  }
  if (memory_.state == RecordReading::State::Off)
    batchComplaint("the record of labels written is off (VOLSTAMP_RECORD is set empty): no image is known to be "
                   "labeled, so every image is labeled");
  sequence_.emplace(stored_);
  if (!advance()) {
    batchComplaint("every label the counter gives is on an image of this stack already; nothing labeled");
    return 1;
  }
  warnPastTheWrap();
  if (const auto status = saveBatchNumberFirst(number_, loadError, stored_, next_)) return *status;
  if (memory_.path.size() > 0) record_.emplace(memory_.path);
  groupStarted_ = std::chrono::steady_clock::now();
  std::string opening = "volstamp: drive A: ";
  if (drive_.holdsStack()) {
    opening += std::to_string(count) + " images " + drive_.where();
    if (left < count) opening += ", " + std::to_string(count - left) + " already labeled";
  } else {
    opening += drive_.where();
  }
  output_.say(opening + "; first label " + printable(next_) + " (" + kNumberFile + ")\n");
  if (const std::string leftOut = drive_.leftOut(); !leftOut.empty())
    output_.say("volstamp: left out: " + leftOut + "\n");
  return -1;
}

// Each image's label is written and flushed (labelDisk) before anything
// says it is there; its record line waits. After a group of images, their
// record lines are appended with one write and flushed, and then
// LASTVOL.NUM is saved with the next number. So a stop anywhere leaves a
// rerun that writes the same labels onto the same images as the run would
// have: an image whose record line was lost is not known to be labeled,
// and LASTVOL.NUM, which still holds the group's first number, gives it
// the number it carries again (the images before it in the group get
// theirs in the same order); an image whose line is in the record is
// passed by, and the label it carries is passed over by the counter.
// A failed image gets no record line that is ok, so a rerun tries it
// again; the label it carries is never given to another image. No number
// is used twice, and none is skipped but a carried one.
bool Batch::labelImage(std::size_t index) {
  drive_.putIn(index);
  exportDrives(drives_);
  const Text label = checkVolumeLabel(next_).label;
  const LabelDiskOutcome outcome =
      labelDisk({'A', label, LabelQuestions::NeverAsk, {}, record_ ? &*record_ : nullptr});
  lastImage_ = printable(drive_.name(index));
  bool more = true;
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
  // that no two disks can ever carry one label. Nor does the label a failed
  // image still carries go to another (one it got from a run stopped
  // before its record line was in, say).
  if (outcome.numberUsed()) {
    carried_.insert(label);
    more = advance();
  } else if (const Text& kept = carries_[index]; !kept.empty()) {
    carried_.insert(kept);
    if (kept == next_) more = advance();
  }
  output_.image(index + 1, drive_.count(), drive_.name(index), label, outcome.written(), outcome.result,
                outcome.left);
  const auto now = std::chrono::steady_clock::now();
  if (unsaved_++ == 0) groupStarted_ = now;
  const bool groupDone = unsaved_ >= group_.images || (group_.timed && now - groupStarted_ >= kGroupTime);
  if ((groupDone || !more) && !saveGroup()) return false;
  if (!more) {
    output_.finish();
    batchComplaint("every label the counter gives is on an image of this stack already; stopped");
    return false;
  }
  return true;
}

bool Batch::saveGroup() {
  if (unsaved_ == 0) return true;
  unsaved_ = 0;
  if (record_) {
    if (const FileOutcome kept = record_->flush(); !kept.ok() && !recordRefusalSaid_) {
      output_.clearProgress();
      batchComplaint("record not written: " + printable(record_->path()) + ": " + kept.why +
                     "; the labels go on without it");
      recordRefusalSaid_ = true;
    }
  }
  if (const int e = number_.store(next_)) {
    output_.finish();
    batchComplaint(std::string(kNumberFile) + ": " + ErrorTrap::message(e) + "; stopped after " + lastImage_ +
                   ": the next run goes on with the images not known to be labeled");
    return false;
  }
  return true;
}

int Batch::summary(int stopSignal, bool imagesLeft) {
  output_.finish();
  std::string line =
      "volstamp: " + std::to_string(labeled_) + " labeled" + batchLabelRange(labeled_, firstWritten_, lastWritten_);
  line += ", " + std::to_string(passed_) + " already labeled, " + std::to_string(failed_) + " failed";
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
  if (const auto size = groupSize()) {
    group_ = *size;
  } else {
    batchComplaint(std::string(kGroupVariable) + " is " + printable(std::getenv(kGroupVariable)) +
                   ": it must be a number of images from 1 to " + std::to_string(kMostGroupImages));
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
  // Every image in order: one already labeled is passed by, each other
  // one labeled with the next number.
  for (std::size_t index = 0; index < drive_.count(); ++index) {
    if (outputLost(true)) {
      saveGroup();
      return 1;
    }
    if (!labeledAs_[index].empty()) {
      ++passed_;
      lastImage_ = printable(drive_.name(index));
      output_.passed(index + 1, drive_.count(), drive_.name(index), labeledAs_[index]);
    } else if (!labelImage(index)) {
      return 1;
    }
    int stop = signals::pendingEnd();
    if (stop == 0 && output_.broken()) stop = SIGPIPE;
    if (stop != 0) return saveGroup() ? summary(stop, index + 1 < drive_.count()) : 1;
  }
  if (!saveGroup()) return 1;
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
