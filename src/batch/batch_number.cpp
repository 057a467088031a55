#include "batch/batch_number.h"

#include <sys/ioctl.h>

#include <csignal>
#include <iostream>

#include "labeling/stored_number_file.h"
#include "platform/disks/drive_report.h"
#include "platform/error_trap.h"
#include "platform/failure.h"
#include "platform/text_number.h"

namespace vs {
namespace {

constexpr const char* kNumberFile = stored_number::kFileName;

// The counter a stored text gives, as the labeling start takes it; a text
// that gives none is said, since the labels then start at 00000000000.
void warnAboutStoredNumber(int loadError, const Text& stored, const Text& first) {
  if (loadError != 0) {
    batchComplaint(std::string(kNumberFile) + ": " + ErrorTrap::message(loadError) +
                   ": no number could be read; the labels start at " + printable(first) +
                   ", as G and then C would start them");
    return;
  }
  try {
    toCounter(numericValue(stored));
  } catch (const Failure& failure) {
    batchComplaint(std::string(kNumberFile) + " holds " + printable(stored) + ", which gives no counter (" +
                   ErrorTrap::message(failure.number) + "); the labels start at " + printable(first) +
                   ", as G and then C would start them");
  }
}

}  // namespace

void batchComplaint(const std::string& line) { std::cerr << "volstamp: " << line << "\n"; }

std::string batchSignalName(int n) {
  switch (n) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGPIPE: return "SIGPIPE";
    default: return "signal " + std::to_string(n);
  }
}

std::string batchLabelRange(std::size_t labeled, const Text& first, const Text& last) {
  if (labeled == 0) return "";
  return labeled == 1 ? " (" + printable(first) + ")" : " (" + printable(first) + " to " + printable(last) + ")";
}

std::size_t batchTerminalWidth(int fd) {
  winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

std::optional<int> loadBatchNumber(StoredNumberRecord& number, Text& stored, int& loadError) {
  // The start-up's check, then G's load: a first run starts at
  // 00000000001.
  if (const int e = number.startupCheck()) {
    batchComplaint(std::string(kNumberFile) + ": " + ErrorTrap::message(e) +
                   "; nothing labeled: a batch saves the next number there after every image");
    return 1;
  }
  loadError = number.load(stored);
  // A number that cannot be read is not a missing one: labels from
  // 00000000000 would go onto disks that may already carry them.
  if (loadError != 0 && loadError != err::BadRecordLength) {
    batchComplaint(std::string(kNumberFile) + ": " + ErrorTrap::message(loadError) +
                   ": the stored number cannot be read; nothing labeled: check the file and the disk it is on");
    return 1;
  }
  return std::nullopt;
}

std::optional<int> saveBatchNumberFirst(StoredNumberRecord& number, int loadError, const Text& stored,
                                        const Text& first) {
  warnAboutStoredNumber(loadError, stored, first);
  // Saved once before any disk is touched: a file that cannot be written
  // stops the batch before it labels a disk it could not account for.
  if (loadError == 0)
    if (const int e = number.store(stored)) {
      batchComplaint(std::string(kNumberFile) + ": " + ErrorTrap::message(e) + "; nothing labeled");
      return 1;
    }
  return std::nullopt;
}

// The counter has 65536 values, and past the wrap some labels come twice
// (00000-----1 for -1 and for 1): a bound that no batch reaches unless
// every label is taken.
bool nextUncarriedLabel(LabelSequence& sequence, const std::unordered_set<Text>& carried, Text& next) {
  for (std::size_t tries = 0; tries < 4 * 65536; ++tries) {
    next = sequence.next();
    if (!carried.contains(next)) return true;
  }
  return false;
}

}  // namespace vs
