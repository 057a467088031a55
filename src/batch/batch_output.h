#pragma once
// What a batch shows while it labels. On a terminal, one progress line
// rewritten in place, and each failed image on a line of its own above it:
//
//   37 of 200  disk37.img  00000000037  412 images/s
//
// Elsewhere (a pipe, a file), one plain line per image: the image, the
// label, and "ok" or the failure in words:
//
//   disk37.img 00000000037 ok
//   disk38.img 00000000038 failed: write-protected or in use
//   disk39.img 00000000038 failed, left as it was: input/output error
//   disk40.img 00000000038 damaged: input/output error
//   disk41.img already labeled 00000000012
//
// (a write that failed once it had begun: put back as it was, which keeps
// the number for the next image, or not, which uses it up)
//
// Image names are a folder's bytes, which nobody checked: they are shown
// through printable(), so no control byte reaches the terminal.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/disks/disk_failure.h"
#include "platform/text.h"

namespace vs {

// The plain line of one image, line feed included; `result` as the
// record has it, `left` what a failed write left.
std::string batchImageLine(std::string_view name, const Text& label, bool written, const std::string& result,
                           DiskLeft left = DiskLeft::Untouched);
// The plain line of an image passed by, line feed included.
std::string batchPassedLine(std::string_view name, const Text& label);
// The progress line, at most `width` bytes (a long name loses its front).
std::string batchProgressLine(std::size_t number, std::size_t count, std::string_view name, const Text& label,
                              double imagesPerSecond, std::size_t width);

class BatchOutput {
 public:
  using Clock = std::function<double()>;  // seconds, steadily rising
  // `terminal`: a progress line on fd; else plain lines. `width`: the
  // terminal's columns.
  BatchOutput(int fd, bool terminal, std::size_t width, Clock clock = {});

  // A line of its own, line feed included; on a terminal the progress
  // line is taken away first and drawn again at the next image.
  void say(const std::string& line);
  // One image handled; `number` is its place in the stack, 1-based.
  void image(std::size_t number, std::size_t count, std::string_view name, const Text& label, bool written,
             const std::string& result, DiskLeft left = DiskLeft::Untouched);
  // On a terminal, `text` as the progress line (its end cut to fit);
  // elsewhere a line of its own.
  void progress(const std::string& text);
  // One image passed by: it carries `label`, written by an earlier run.
  void passed(std::size_t number, std::size_t count, std::string_view name, const Text& label);
  // Ends the progress line, if one is shown.
  void finish();
  // Takes the progress line away (for a line on another output to the
  // same terminal); it is drawn again at the next image.
  void clearProgress();
  // The output is gone (a pipe whose reader has ended, a full disk).
  bool broken() const { return broken_; }
  // Why: the errno of the write that failed.
  int error() const { return error_; }

 private:
  void put(const std::string& bytes);
  void drawProgress(std::size_t number, std::size_t count, std::string_view name, const Text& label);

  int fd_;
  bool terminal_;
  std::size_t width_;
  Clock clock_;
  double started_ = 0;
  double lastDrawn_ = -1;
  std::size_t handled_ = 0;
  bool progressShown_ = false;
  bool broken_ = false;
  int error_ = 0;
};

}  // namespace vs
