// A line of the record read back, whatever bytes it holds (a record edited
// by hand, cut short, or another program's file): either no write, or a
// write that, written again, gives the line back as the writer makes it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files/label_record.h"
#include "platform/files/record_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const auto write = vs::parseRecordLine(line);
  if (!write) return 0;
  // The same fields written again and read back are the same fields.
  std::string again;
  for (const std::string& field : {write->time, std::string(1, write->drive), write->device,
                                   write->serial ? vs::serialText(*write->serial) : std::string(),
                                   write->labelBefore, write->labelWritten, write->result}) {
    if (!again.empty()) again += ',';
    again += vs::recordField(field);
  }
  const auto back = vs::parseRecordLine(again);
  if (!back || back->time != write->time || back->drive != write->drive || back->device != write->device ||
      back->serial != write->serial || back->labelBefore != write->labelBefore ||
      back->labelWritten != write->labelWritten || back->result != write->result)
    __builtin_trap();
  vs::RecordIndex index;
  index.add(*write);
  if (write->ok() && write->serial && !write->labelWritten.empty() &&
      index.writtenOk(*write->serial, write->labelWritten) == nullptr)
    __builtin_trap();
  return 0;
}
