// What a start costs to find the first image not labeled yet: every image
// of a folder opened and its boot sector and root directory read (its
// serial and label), the record of labels written read and indexed, and
// each image held against it, with a warm cache; beside the folder read
// alone. A batch (and --drives, or the screens when every image is
// labeled) pays all of it.
//
//   bench_stack_marks FOLDER [RECORD] [ROUNDS]
//
// FOLDER holds the images (batch_scale.py's, labeled by a batch); RECORD
// (default: none) is that batch's VOLSTAMP.CSV; ROUNDS defaults to 10.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/disks/disk_marks.h"
#include "platform/disks/image_stack.h"
#include "platform/files/record_index.h"

namespace {

double millisecondsOf(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_stack_marks FOLDER [RECORD] [ROUNDS]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string recordPath = argc > 2 ? argv[2] : "";
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
  std::vector<double> stackMs, marksMs, recordMs, judgeMs, totalMs;
  std::size_t images = 0, readable = 0, labeled = 0, lines = 0;
  for (int r = 0; r <= rounds; ++r) {  // round 0 warms the cache
    vs::ImageStack stack;
    std::vector<std::optional<vs::DiskMarks>> marks;
    vs::RecordReading record;
    std::size_t passed = 0;
    const double stackTime = millisecondsOf([&] { vs::readFolderStack(folder, stack); });
    const double marksTime = millisecondsOf([&] {
      marks.reserve(stack.size());
      for (std::size_t i = 0; i < stack.size(); ++i) marks.push_back(vs::readImageMarks(stack.path(i)));
    });
    const double recordTime = millisecondsOf([&] {
      if (!recordPath.empty()) record = vs::readRecordFile(recordPath);
    });
    const double judgeTime = millisecondsOf([&] {
      for (const auto& m : marks)
        if (m && vs::judgeDisk(record, *m, vs::DiskChooser::Program).passBy) ++passed;
    });
    if (r == 0) continue;
    stackMs.push_back(stackTime);
    marksMs.push_back(marksTime);
    recordMs.push_back(recordTime);
    judgeMs.push_back(judgeTime);
    totalMs.push_back(stackTime + marksTime + recordTime + judgeTime);
    images = stack.size();
    readable = static_cast<std::size_t>(std::count_if(marks.begin(), marks.end(), [](const auto& m) { return m.has_value(); }));
    labeled = passed;
    lines = record.lines;
  }
  std::printf("%zu images (%zu read as FAT, %zu already labeled), record of %zu lines, %d rounds, warm cache\n",
              images, readable, labeled, lines, rounds);
  std::printf("folder read (readFolderStack)      median %8.2f ms\n", median(stackMs));
  std::printf("every image's serial and label     median %8.2f ms\n", median(marksMs));
  std::printf("record read and indexed            median %8.2f ms\n", median(recordMs));
  std::printf("each image held against it         median %8.2f ms\n", median(judgeMs));
  std::printf("start-up in all                    median %8.2f ms   max %8.2f ms   goal < 1000 ms\n",
              median(totalMs), *std::max_element(totalMs.begin(), totalMs.end()));
  return 0;
}
