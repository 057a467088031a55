/*
 * Gives the stored number file three operations, each an open, one transfer and a close run by
 * use(), which turns a thrown Failure into the error number it returns.
 */
#include "batch/stored_number_record.h"

#include "labeling/stored_number_file.h"
#include "platform/failure.h"

namespace vs {
namespace {

constexpr int kChannel = stored_number::kChannel;

}  // namespace

StoredNumberRecord::StoredNumberRecord(const std::string& directory)
    : files_(host_, drives_, console_, directory) {}

int StoredNumberRecord::use(const std::function<void()>& transfer) {
  int error = 0;
  try {
    files_.openRecordFile(stored_number::kFileName, kChannel, stored_number::kRecordLength);
    transfer();
  } catch (const Failure& failure) {
    error = failure.number;
  }
  // The close is tried even after a failed open or transfer. Its own error counts only when
  // nothing failed earlier, so the first cause is the one returned.
  try {
    files_.closeChannel(kChannel);
  } catch (const Failure& failure) {
    if (error == 0) error = failure.number;
  }
  return error;
}

int StoredNumberRecord::startupCheck() {
  return use([&] {
    if (files_.fileLength(kChannel) != stored_number::kRecordLength) files_.putRecord(kChannel, 1, "00000000001");
  });
}

int StoredNumberRecord::load(Text& out) {
  return use([&] { out = files_.getRecord(kChannel, 1); });
}

int StoredNumberRecord::store(const Text& text) {
  return use([&] { files_.putRecord(kChannel, 1, text); });
}

}  // namespace vs
