// The bundled LABEL.COM: writes the volume label of a disk in drive A or B.
// "LABEL.COM A:00000000001 exit" writes 00000000001; it never prompts for a
// label. Exit status 0 only when the label was written and flushed. Every
// write it tries gets a line in the record of labels written (VOLSTAMP.CSV,
// or what VOLSTAMP_RECORD names; none when that is empty). A disk the record
// shows labeled already is written as asked, and one line says over what:
// "over 00000000001 (labeled 12:03)".

#include <unistd.h>

#include <ctime>
#include <optional>
#include <vector>

#include "label_arguments.h"
#include "platform/commands/drive_failure_report.h"
#include "platform/commands/hard_error_prompt.h"
#include "platform/commands/label_disk.h"
#include "platform/disks/drive_report.h"
#include "platform/disks/fat_volume.h"
#include "platform/error_trap.h"
#include "platform/failure.h"
#include "platform/files/label_record.h"
#include "platform/files/record_index.h"
#include "platform/files/standard_descriptors.h"

using namespace vs;

namespace {

constexpr int failureStatus = 1;
constexpr int usageStatus = 2;
constexpr char currentDrive = 'C';

void say(const Text& line) { writeAll(STDOUT_FILENO, line + "\r\n"); }

Text labelProblemMessage(LabelProblem problem) {
  switch (problem) {
    case LabelProblem::Empty:
      return "No volume label given. Usage: LABEL.COM d:label";
    case LabelProblem::TooLong:
      return "Volume label too long: at most 11 characters";
    case LabelProblem::BadCharacter:
      return "Invalid characters in volume label";
    case LabelProblem::None:
      break;
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a closed standard descriptor would be the
  // next file opened (the image), and "^C" or a message would land in it.
  openMissingStandardDescriptors();
  ignoreFileSizeLimitSignal();
  const LabelRequest request = readLabelArguments({argv + (argc > 0 ? 1 : 0), argv + argc});
  const char drive = request.drive.value_or(currentDrive);
  if (drive == currentDrive) {
    say("Cannot label drive C: it is the host file system. Usage: LABEL.COM d:label");
    return usageStatus;
  }
  const CheckedLabel checked = checkVolumeLabel(request.label);
  if (checked.problem != LabelProblem::None) {
    say(labelProblemMessage(checked.problem));
    return checked.problem == LabelProblem::Empty ? usageStatus : failureStatus;
  }

  // The terminal is opened only when there is a question to ask or a
  // message to hold: a label written at once needs none.
  // Until then Ctrl+C's "^C" goes to standard error, which is the
  // terminal under the program.
  watchBreakKey(TerminalPort{STDIN_FILENO, STDERR_FILENO});
  std::optional<TerminalPort> opened;
  const auto terminal = [&] {
    if (!opened) {
      opened = controllingTerminal();
      watchBreakKey(*opened);
    }
    return *opened;
  };
  std::optional<FileLabelRecord> record;
  if (const auto path = labelRecordPath()) record.emplace(*path);
  FileRecordReader memory;
  LabelDiskRequest write{drive, checked.label, LabelQuestions::AskOnTerminal, terminal, record ? &*record : nullptr};
  write.memory = &memory;
  const LabelDiskOutcome outcome = labelDisk(write);
  // Written as asked; a disk labeled already may be one the user forgot to
  // swap, so the line says what the label went over.
  if (outcome.over) say(overNote(*outcome.over, std::time(nullptr)));
  // The label stands whatever became of its line in the record.
  if (!outcome.record.ok()) say("Record not written: " + printable(record->path()) + ": " + outcome.record.why);
  // A refusal that asks no question would be gone at once: the program
  // blanks the command's rows when the command ends. Such messages wait for
  // a key, so the user sees that this disk got no label.
  switch (outcome.kind) {
    case LabelDiskOutcome::Kind::Written:
      if (outcome.verifiedFromCacheOnly) say(cacheOnlyVerifyCause(outcome.device, kLabelCommandLayout));
      return 0;
    case LabelDiskOutcome::Kind::Declined:
      return failureStatus;
    case LabelDiskOutcome::Kind::InvalidDrive:
      break;
    case LabelDiskOutcome::Kind::Failed:
      if (outcome.failure == err::TooManyFiles)
        say("Root directory full: no room for the volume label on drive " + Text(1, drive));
      else
        say("Cannot write the volume label on drive " + Text(1, drive) + ": " + ErrorTrap::message(outcome.failure));
      if (outcome.left == DiskLeft::PutBack) say("The disk was left as it was.");
      if (outcome.left == DiskLeft::Damaged) say("The disk is damaged: it may hold part of the label.");
      break;
  }
  holdMessageUntilKey(terminal());
  return failureStatus;
}
