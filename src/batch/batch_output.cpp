/*
 * Builds the text for each handled image and writes it straight to a file descriptor: one plain
 * line per image, or, on a terminal, a progress line redrawn in place with failures printed above
 * it. The line builders only make strings; the class decides when they go out, and its output all
 * passes through put(). progressShown_ records whether an unfinished line is on screen, so that it
 * can be wiped or ended before other text. After a failed write, later output is dropped and
 * broken() reports it.
 */
#include "batch/batch_output.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/disks/drive_report.h"

namespace vs {
namespace {

// A terminal is redrawn at most this often: at thousands of images a
// second, every image would cost more to show than to label.
constexpr double kRedrawSeconds = 0.1;
// Erasing to the end of the line matters when a shorter progress line replaces a longer one, whose
// tail would otherwise stay visible.
constexpr std::string_view kClearLine = "\r\x1b[K";

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string batchImageLine(std::string_view name, const Text& label, bool written, const std::string& result,
                           DiskLeft left) {
  std::string verdict = "ok";
  // Only an untouched image gets "failed: "; for the others `result` already opens with the state
  // of the image, as in "left as it was: input/output error".
  if (!written) verdict = left == DiskLeft::Damaged ? result : left == DiskLeft::PutBack ? "failed, " + result
                                                                                      : "failed: " + result;
  return printable(name) + " " + printable(label) + " " + verdict + "\n";
}

std::string batchPassedLine(std::string_view name, const Text& label) {
  return printable(name) + " already labeled " + printable(label) + "\n";
}

std::string batchProgressLine(std::size_t number, std::size_t count, std::string_view name, const Text& label,
                              double imagesPerSecond, std::size_t width) {
  const std::string where = std::to_string(number) + " of " + std::to_string(count) + "  ";
  std::string tail = "  " + printable(label);
  if (imagesPerSecond > 0) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "  %.0f images/s", imagesPerSecond);
    tail += rate;
  }
  std::string shown = printable(name);
  const std::size_t fixed = where.size() + tail.size();
  // With width 79, "37 of 200  " takes 11 bytes and "  00000000037  412 images/s" takes 27,
  // leaving 41 for the name: a longer one shows "..." and its last 38 bytes. The minimum of 4
  // keeps room - 3 from going below 1.
  const std::size_t room = width > fixed + 4 ? width - fixed : 4;
  if (shown.size() > room) shown = "..." + shown.substr(shown.size() - (room - 3));
  std::string line = where + shown + tail;
  if (line.size() > width) line.resize(width);
  return line;
}

// The minimum width of 20 keeps width_ - 1 from wrapping around at zero.
BatchOutput::BatchOutput(int fd, bool terminal, std::size_t width, Clock clock)
    : fd_(fd), terminal_(terminal), width_(width < 20 ? 20 : width), clock_(clock ? std::move(clock) : steadySeconds) {
  started_ = clock_();
}

void BatchOutput::put(const std::string& bytes) {
  std::size_t done = 0;
  while (!broken_ && done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      broken_ = true;
      // A write that returns 0 sets no errno, so EIO stands in for it.
      error_ = n < 0 ? errno : EIO;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

void BatchOutput::clearProgress() {
  if (!progressShown_) return;
  put(std::string(kClearLine));
  progressShown_ = false;
}

void BatchOutput::say(const std::string& line) {
  clearProgress();
  put(line);
}

void BatchOutput::image(std::size_t number, std::size_t count, std::string_view name, const Text& label,
                        bool written, const std::string& result, DiskLeft left) {
  ++handled_;
  if (!terminal_) {
    put(batchImageLine(name, label, written, result, left));
    return;
  }
  // say() takes the progress line away, so drawProgress() then redraws at once, whatever the time
  // since the last drawing.
  if (!written) say(batchImageLine(name, label, written, result, left));
  drawProgress(number, count, name, label);
}

void BatchOutput::passed(std::size_t number, std::size_t count, std::string_view name, const Text& label) {
  ++handled_;
  if (!terminal_) {
    put(batchPassedLine(name, label));
    return;
  }
  drawProgress(number, count, name, label);
}

void BatchOutput::drawProgress(std::size_t number, std::size_t count, std::string_view name, const Text& label) {
  const double now = clock_();
  // Drawn at 2.00 s, an image at 2.05 is skipped and one at 2.12 is shown. The last image is drawn
  // regardless, so the final count is not left stale.
  if (progressShown_ && number < count && now - lastDrawn_ < kRedrawSeconds) return;
  const double elapsed = now - started_;
  const double rate = elapsed > 0 ? static_cast<double>(handled_) / elapsed : 0;
  // One column left free: a line that fills the last column wraps on some
  // terminals.
  put(std::string(kClearLine) + batchProgressLine(number, count, name, label, rate, width_ - 1));
  progressShown_ = true;
  lastDrawn_ = now;
}

void BatchOutput::progress(const std::string& text) {
  if (!terminal_) {
    put(text + "\n");
    return;
  }
  put(std::string(kClearLine) + text.substr(0, width_ - 1));
  progressShown_ = true;
}

void BatchOutput::finish() {
  if (!progressShown_) return;
  put("\n");
  progressShown_ = false;
}

}  // namespace vs
