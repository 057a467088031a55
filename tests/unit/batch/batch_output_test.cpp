// What a batch prints: plain lines for a pipe or file, and on a terminal a
// progress line drawn again in place (not more often than it can be read)
// with the failures on lines of their own. Names never bring a control
// byte to the terminal.

#include "batch/batch_output.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace vs {
namespace {

// What the output wrote into a pipe.
std::string drained(int fd) {
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

struct Pipe {
  Pipe() {
    if (::pipe(fds) != 0) ADD_FAILURE() << "pipe";
  }
  std::string take() {
    ::close(fds[1]);
    const std::string out = drained(fds[0]);
    ::close(fds[0]);
    return out;
  }
  int fds[2] = {-1, -1};
};

TEST(BatchOutput, PlainLinesOneAnImage) {
  Pipe pipe;
  BatchOutput out(pipe.fds[1], false, 80);
  out.image(1, 3, "disk1.img", "00000000001", true, "ok");
  out.image(2, 3, "bad\x1b]0;x\x07.img", "00000000002", false, "not a FAT disk");
  out.image(3, 3, "disk 3.img", "00000000002", true, "ok");
  out.finish();
  EXPECT_EQ(pipe.take(),
            "disk1.img 00000000001 ok\n"
            "bad\\x1b]0;x\\x07.img 00000000002 failed: not a FAT disk\n"
            "disk 3.img 00000000002 ok\n");
}

TEST(BatchOutput, AFailedWriteSaysWhatItLeftOnTheDisk) {
  const struct {
    DiskLeft left;
    std::string result;  // as the record has it
    std::string line;
  } cases[] = {
      {DiskLeft::Untouched, "write-protected", "d.img 00000000007 failed: write-protected\n"},
      {DiskLeft::PutBack, "left as it was: input/output error",
       "d.img 00000000007 failed, left as it was: input/output error\n"},
      {DiskLeft::Damaged, "damaged: input/output error", "d.img 00000000007 damaged: input/output error\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(batchImageLine("d.img", "00000000007", false, c.result, c.left), c.line);
}

TEST(BatchOutput, ProgressLineInPlaceWithFailuresAbove) {
  Pipe pipe;
  double now = 0;
  BatchOutput out(pipe.fds[1], true, 60, [&] { return now; });
  now = 0.5;
  out.image(1, 4, "disk1.img", "00000000001", true, "ok");
  now = 0.51;  // too soon to draw again
  out.image(2, 4, "disk2.img", "00000000002", true, "ok");
  now = 0.52;  // a failure is shown at once, on its own line
  out.image(3, 4, "disk3.img", "00000000003", false, "write-protected or in use");
  now = 0.53;  // the last image is always drawn
  out.image(4, 4, "disk4.img", "00000000003", true, "ok");
  out.finish();
  EXPECT_EQ(pipe.take(),
            "\r\x1b[K1 of 4  disk1.img  00000000001  2 images/s"
            "\r\x1b[Kdisk3.img 00000000003 failed: write-protected or in use\n"
            "\r\x1b[K3 of 4  disk3.img  00000000003  6 images/s"
            "\r\x1b[K4 of 4  disk4.img  00000000003  8 images/s\n");
}

TEST(BatchOutput, LongNamesLoseTheirFront) {
  const std::string name = std::string(100, 'x') + "disk0042.img";
  const std::string line = batchProgressLine(42, 10000, name, "00000000042", 1234.4, 60);
  EXPECT_EQ(line, "42 of 10000  ...xxxxdisk0042.img  00000000042  1234 images/s");
  EXPECT_EQ(line.size(), 60u);
}

}  // namespace
}  // namespace vs
