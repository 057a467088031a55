#pragma once
// What every batch, of a stack or of a drive, does with LASTVOL.NUM before
// it touches a disk, and how it speaks: its complaints on standard error,
// the names of the signals that stop it.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>

#include "batch/stored_number_record.h"
#include "platform/label_sequence.h"
#include "platform/text.h"

namespace vs {

// "volstamp: LINE" on standard error.
void batchComplaint(const std::string& line);
// "SIGINT", "SIGTERM", ...
std::string batchSignalName(int n);
// " (00000000001)", " (00000000001 to 00000000003)": the labels a batch
// wrote, for its last line; "" when it wrote none.
std::string batchLabelRange(std::size_t labeled, const Text& first, const Text& last);
// The terminal's columns (80 when it does not say).
std::size_t batchTerminalWidth(int fd);

// The start-up check and G's load: the text LASTVOL.NUM holds goes to
// `stored`, its load error (0, or a file that holds no record) to
// `loadError`. The exit status (1) when the batch must not start: the file
// cannot be checked, or holds a number that cannot be read (labels from
// 00000000000 would go onto disks that may carry them already).
std::optional<int> loadBatchNumber(StoredNumberRecord& number, Text& stored, int& loadError);
// Says when the stored text gives no counter, then saves it once before
// any disk is touched; the exit status (1) when it cannot be saved.
std::optional<int> saveBatchNumberFirst(StoredNumberRecord& number, int loadError, const Text& stored,
                                        const Text& first);
// The next label of `sequence` that is not in `carried` (labels disks of
// the batch carry, never given to another) into `next`; false when every
// label the counter gives is carried.
bool nextUncarriedLabel(LabelSequence& sequence, const std::unordered_set<Text>& carried, Text& next);

}  // namespace vs
