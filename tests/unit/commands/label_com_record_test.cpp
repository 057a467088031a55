// LABEL.COM run by hand keeps the record of labels written: one line per
// write it tries, in VOLSTAMP.CSV of the current folder or where
// VOLSTAMP_RECORD says, none when that is empty; a record it cannot write
// is named in one line and changes nothing else.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fat_images.h"

namespace vs::testing {
namespace {

namespace fs = std::filesystem;

const std::string kLabelCom = VOLSTAMP_BUILD_DIR "/libexec/volstamp/LABEL.COM";
const std::string kHeader = "\"time\",\"drive\",\"path\",\"serial\",\"label before\",\"label written\",\"result\"\n";
constexpr std::size_t kRootOffset = 19 * 512;  // a 1.44 MB floppy: boot sector, two FATs of 9 sectors

struct LabelComRun {
  int status = -1;
  std::string output;
};

// LABEL.COM ARGUMENT in `directory`, in a session of its own (no
// terminal: a question reads its answer from standard input, which ends
// at once, so it is Fail).
LabelComRun labelCom(const std::string& directory, const std::string& argument, std::vector<std::string> environment) {
  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int none = ::open("/dev/null", O_RDONLY);
    ::dup2(none, 0);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string exitWord = "exit";
    char* argv[] = {const_cast<char*>(kLabelCom.c_str()), const_cast<char*>(argument.c_str()),
                    const_cast<char*>(exitWord.c_str()), nullptr};
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  LabelComRun run;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The record's lines after the header, each without its time.
std::vector<std::string> linesAfterTime(const std::string& record) {
  std::vector<std::string> lines;
  std::size_t start = kHeader.size();
  while (start < record.size()) {
    const std::size_t end = record.find('\n', start);
    const std::string line = record.substr(start, end - start);
    lines.push_back(line.substr(line.find("\",") + 2));
    start = end + 1;
  }
  return lines;
}

class LabelComRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string tool = missingTool({"mkfs.fat", "mlabel", "minfo"}); !tool.empty())
      GTEST_SKIP() << tool << " is not installed";
    image_ = makeFatImage(dir_, "disk.img", 1440, 12, {"-i", "1234ABCD", "-n", "OLD"});
  }
  std::vector<std::string> environment(const std::optional<std::string>& record) const {
    std::vector<std::string> e = {"VOLSTAMP_DRIVE_A=" + image_, "VOLSTAMP_DRIVE_B=", "PATH=/usr/bin:/bin"};
    if (record) e.push_back("VOLSTAMP_RECORD=" + *record);
    return e;
  }
  std::string field(const std::string& text) const { return "\"" + text + "\""; }
  std::string line(const std::string& before, const std::string& written, const std::string& result) const {
    return field("A") + "," + field(image_) + "," + field("1234-ABCD") + "," + before + "," + field(written) + "," +
           field(result);
  }

  TempDirectory dir_;
  std::string image_;
};

TEST_F(LabelComRecord, EveryWriteTriedGetsALineWithTheDisksOwnBytes) {
  // An old label no program here would write: a leading '=', a quote, a
  // comma and an escape byte, put straight into the root's label entry.
  patchImage(image_, kRootOffset, {'=', 'Q', '"', 'T', ',', 0x1B, '[', '2', 'J', ' ', ' '});
  ASSERT_EQ(mtoolsSerial(image_), 0x1234ABCDul);

  LabelComRun run = labelCom(dir_.path(), "A:00000000007", environment(std::nullopt));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(mtoolsLabel(image_), "00000000007");

  // The write-protected disk: Fail at the question, and a line says so.
  ::chmod(image_.c_str(), 0444);
  run = labelCom(dir_.path(), "A:00000000008", environment(std::nullopt));
  EXPECT_EQ(run.status, 1);
  ::chmod(image_.c_str(), 0644);

  const auto record = dir_.read("VOLSTAMP.CSV");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->substr(0, kHeader.size()), kHeader);
  EXPECT_EQ(linesAfterTime(*record),
            (std::vector<std::string>{
                line("\"'=Q\"\"T,\\x1B[2J\"", "00000000007", "ok"),
                line(field("00000000007"), "00000000008", "write-protected, declined at the question (Fail)"),
            }));
  EXPECT_EQ(record->find('\x1b'), std::string::npos);
}

// The line names the file that was opened and written, not the name the
// drive was given: a link, a relative path, a path through "..".
TEST_F(LabelComRecord, TheLineNamesTheFileOpened) {
  fs::create_directory(dir_.file("sub"));
  ASSERT_EQ(::symlink(image_.c_str(), dir_.file("sub/link.img").c_str()), 0);
  const std::string named[] = {dir_.file("sub/link.img"), "disk.img", "sub/../disk.img", "sub/link.img"};
  for (const std::string& name : named) {
    std::vector<std::string> e = environment("labels.csv");
    e[0] = "VOLSTAMP_DRIVE_A=" + name;
    const LabelComRun run = labelCom(dir_.path(), "A:00000000001", e);
    EXPECT_EQ(run.status, 0) << name << ": " << run.output;
  }
  // A missing image names the path as given, made absolute.
  std::vector<std::string> e = environment("labels.csv");
  e[0] = "VOLSTAMP_DRIVE_A=sub/gone.img";
  EXPECT_EQ(labelCom(dir_.path(), "A:00000000002", e).status, 1);
  const auto record = dir_.read("labels.csv");
  ASSERT_TRUE(record);
  const auto lines = linesAfterTime(*record);
  ASSERT_EQ(lines.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(lines[i].substr(0, lines[i].find(",\"1234")), field("A") + "," + field(image_)) << named[i];
  EXPECT_EQ(lines[4].substr(0, lines[4].find(",\"\"")), field("A") + "," + field(dir_.file("sub/gone.img")));
}

TEST_F(LabelComRecord, ElsewhereOffOrRefusedTheLabelIsWrittenAllTheSame) {
  fs::create_directory(dir_.file("records"));
  LabelComRun run = labelCom(dir_.path(), "A:00000000001", environment("records/labels.csv"));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(linesAfterTime(dir_.read("records/labels.csv").value_or("")),
            (std::vector<std::string>{line(field("OLD"), "00000000001", "ok")}));

  run = labelCom(dir_.path(), "A:00000000002", environment(""));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(mtoolsLabel(image_), "00000000002");

  // A planted link: the file it points at stays untouched.
  dir_.write("elsewhere.txt", "keep");
  fs::create_symlink("elsewhere.txt", dir_.file("VOLSTAMP.CSV"));
  run = labelCom(dir_.path(), "A:00000000003", environment(std::nullopt));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "Record not written: VOLSTAMP.CSV: a symbolic link; nothing is written through a link\r\n");
  EXPECT_EQ(mtoolsLabel(image_), "00000000003");
  EXPECT_EQ(dir_.read("elsewhere.txt"), "keep");
  EXPECT_FALSE(fs::exists(dir_.file("labels.csv")));
}

// The user chooses the disk: one already labeled is written all the same,
// and LABEL.COM says, within the 61 columns the labeling screen gives it,
// which label of the record it went over; the record line says so too. A
// label the record did not write, and the record off, say nothing.
TEST_F(LabelComRecord, AWriteOverALabelOfTheRecordSaysWhichAndWhen) {
  LabelComRun run = labelCom(dir_.path(), "A:00000000001", environment(std::nullopt));
  EXPECT_EQ(run.output, "");  // over OLD, which no run of ours wrote
  run = labelCom(dir_.path(), "A:00000000005", environment(std::nullopt));
  EXPECT_EQ(run.status, 0) << run.output;
  const auto record = dir_.read("VOLSTAMP.CSV").value_or("");
  const std::string firstTime = record.substr(kHeader.size() + 1, 25);
  ASSERT_EQ(run.output, "over 00000000001 (labeled " + firstTime.substr(11, 5) + ")\r\n");
  EXPECT_LE(run.output.size() - 2, 61u);
  EXPECT_EQ(mtoolsLabel(image_), "00000000005");
  EXPECT_EQ(linesAfterTime(record), (std::vector<std::string>{
                                        line(field("OLD"), "00000000001", "ok"),
                                        line(field("00000000001"), "00000000005",
                                             "ok (over 00000000001 labeled " + firstTime + ")"),
                                    }));
  // The line with the note is ok, and its label is the one remembered now.
  run = labelCom(dir_.path(), "A:00000000006", environment(std::nullopt));
  EXPECT_EQ(run.output.substr(0, 17), "over 00000000005 ");
  run = labelCom(dir_.path(), "A:00000000007", environment(""));
  EXPECT_EQ(run.output, "");
}

}  // namespace
}  // namespace vs::testing
