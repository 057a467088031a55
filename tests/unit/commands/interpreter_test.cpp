// The bundled command interpreter and LABEL.COM, run as child programs on
// FAT images made by mkfs.fat and checked with mtools and fsck.fat.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const std::string interpreterPath = VOLSTAMP_BUILD_DIR "/libexec/volstamp/COMMAND.COM";
const std::string reportArgumentsPath = VOLSTAMP_BUILD_DIR "/test-children/child_report_arguments";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

int shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shellOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    pclose(pipe);
  }
  return output;
}

int exitStatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  return 128 + (WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0);
}

struct ChildResult {
  std::string output;  // standard output and standard error together
  int status = -1;
};

// A child started with its environment and working directory set and a
// fresh session (no controlling terminal, so nothing reaches the tester's).
class Child {
 public:
  Child(std::vector<std::string> arguments, std::vector<std::string> environment, std::string directory)
      : arguments_(std::move(arguments)), environment_(std::move(environment)), directory_(std::move(directory)) {}

  // Standard input gives `input`, then its end.
  ChildResult runWithPipes(const std::string& input = "") const {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
      setsid();
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
      close(in[0]), close(in[1]), close(out[0]), close(out[1]);
      exec();
    }
    close(in[0]);
    close(out[1]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) ADD_FAILURE() << "writing input";
    close(in[1]);
    ChildResult run;
    run.output = drain(out[0]);
    close(out[0]);
    run.status = reap(pid);
    return run;
  }

  // On an 80x25 pseudo-terminal in raw mode without echo; the terminal is
  // the child's controlling terminal.
  pid_t startOnTerminal(int& master) const {
    termios raw{};
    cfmakeraw(&raw);
    raw.c_cc[VEOF] = '\x04';  // Ctrl+D, as on the program's own terminals
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const pid_t pid = forkpty(&master, nullptr, &raw, &size);
    if (pid == 0) exec();
    return pid;
  }

  static std::string drain(int fd, std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[512];
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got <= 0) break;
      output.append(buffer, static_cast<std::size_t>(got));
    }
    return output;
  }

  static int reap(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) return exitStatusOf(status);
      usleep(50'000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "child did not end";
    return -1;
  }

 private:
  [[noreturn]] void exec() const {
    if (chdir(directory_.c_str()) != 0) _exit(126);
    std::vector<char*> argv, envp;
    for (const auto& a : arguments_) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : environment_) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }

  std::vector<std::string> arguments_;
  std::vector<std::string> environment_;
  std::string directory_;
};

// A pseudo-terminal conversation with a running child.
class TerminalSession {
 public:
  explicit TerminalSession(const Child& child) { pid_ = child.startOnTerminal(master_); }
  ~TerminalSession() {
    if (pid_ > 0) finish();
  }

  // Reads until the output holds `text`; false after a few seconds.
  bool waitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[512];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return false;
      output_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }

  void send(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) < 0) ADD_FAILURE() << "writing keys";
  }
  // The break key as a terminal with signals on delivers it.
  void interrupt() { kill(pid_, SIGINT); }

  // Reads the rest of the output and returns the exit status.
  int finish() {
    output_ += Child::drain(master_);
    const int status = Child::reap(pid_);
    close(master_);
    pid_ = -1;
    return status;
  }

  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
};

class Interpreter : public ::testing::Test {
 protected:
  void SetUp() override {
    // Short, so that the cause lines name the image in full.
    char pattern[] = "/tmp/vs-cmd-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "bin");
    image_ = dir_ / "A.img";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A 1.44 MB FAT12 floppy image, with a label when one is given.
  void makeImage(const std::string& label = "") {
    fs::remove(image_);
    const std::string name = label.empty() ? "" : " -n " + label;
    ASSERT_EQ(shell("mkfs.fat -C -i 1234ABCD" + name + " '" + image_.string() + "' 1440 >/dev/null"), 0);
  }

  // Takes away the extended boot record signature, so the disk has no
  // serial number.
  void dropSerialNumber() {
    std::fstream image(image_, std::ios::binary | std::ios::in | std::ios::out);
    image.seekp(0x26);
    image.put('\0');
  }

  // The label as mlabel reads it, trailing blanks dropped.
  std::string mlabel() {
    std::string shown = shellOutput("mlabel -s -i '" + image_.string() + "' ::");
    while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\n')) shown.pop_back();
    return shown;
  }

  std::vector<std::string> environment() const {
    return {"VOLSTAMP_DRIVE_A=" + image_.string(), "VOLSTAMP_DRIVE_B=", "PATH=" + (dir_ / "bin").string()};
  }

  // The cause line of drive A's image when it is missing: one row for VOL,
  // two of 61 columns for LABEL.COM.
  std::string missingImage() const { return "VOLSTAMP_DRIVE_A names " + image_.string() + ", which does not exist\r\n"; }
  std::string missingImageInRows() const {
    return "VOLSTAMP_DRIVE_A names " + image_.string() + ",\r\nwhich does not exist\r\n";
  }

  Child interpreter(const std::string& tail) const {
    return Child({interpreterPath, tail}, environment(), dir_.string());
  }
  ChildResult run(const std::string& tail, const std::string& input = "") const {
    return interpreter(tail).runWithPipes(input);
  }

  fs::path dir_;
  fs::path image_;
};

TEST_F(Interpreter, VolReportHasTheLengthsTheDiskViewReads) {
  makeImage("00000000001");
  ChildResult vol = run("/C VOL A:>TEMPOR.FIL");
  EXPECT_EQ(vol.status, 0);
  EXPECT_EQ(vol.output, "");
  const std::string labelLine = "\r\n Volume in drive A is 00000000001\r\n";
  EXPECT_EQ(readFile(dir_ / "TEMPOR.FIL"), labelLine + " Volume Serial Number is 1234-ABCD\r\n");
  EXPECT_EQ(readFile(dir_ / "TEMPOR.FIL").size(), 73u);

  dropSerialNumber();
  vol = run("/C vol a: > tempor.fil");
  EXPECT_EQ(vol.status, 0);
  EXPECT_EQ(readFile(dir_ / "TEMPOR.FIL"), labelLine);
  EXPECT_EQ(readFile(dir_ / "TEMPOR.FIL").size(), 37u);
  EXPECT_FALSE(fs::exists(dir_ / "tempor.fil"));

  vol = run("/C VOL A:>>TEMPOR.FIL");
  EXPECT_EQ(readFile(dir_ / "TEMPOR.FIL"), labelLine + labelLine);
}

TEST_F(Interpreter, VolOfDisksWithoutLabelAndOfOtherDrives) {
  makeImage();
  ChildResult vol = run("/C VOL A:");
  EXPECT_EQ(vol.status, 0);
  EXPECT_EQ(vol.output, "\r\n Volume in drive A has no label\r\n Volume Serial Number is 1234-ABCD\r\n");

  vol = run("/C VOL");
  EXPECT_EQ(vol.status, 0);
  EXPECT_EQ(vol.output, "\r\n Volume in drive C has no label\r\n");

  makeImage("SHORT");
  vol = run("/C VOL A:");
  EXPECT_EQ(vol.output, "\r\n Volume in drive A is SHORT\r\n Volume Serial Number is 1234-ABCD\r\n");

  const std::pair<const char*, const char*> others[] = {
      // VOL's cause and DOS's message do not fit one row: the cause alone.
      {"/C VOL B:", "Drive B stands for nothing: VOLSTAMP_DRIVE_B is empty\r\n"},
      {"/C VOL Q:", "Invalid drive specification\r\n"},
      {"/C VOL XYZ", "Invalid drive specification\r\n"},
  };
  for (const auto& [tail, message] : others) {
    SCOPED_TRACE(tail);
    vol = run(tail);
    EXPECT_NE(vol.status, 0);
    EXPECT_EQ(vol.output, message);
  }
  vol = run("/C VOL A: B:");
  EXPECT_NE(vol.status, 0);
  EXPECT_EQ(vol.output, "Too many parameters - B:\r\n");
}

TEST_F(Interpreter, LabelWritesWhatThePeersReadBack) {
  makeImage();
  const ChildResult label = run("/C  LABEL.COM A:00000000001 exit");
  EXPECT_EQ(label.status, 0) << label.output;
  EXPECT_EQ(mlabel(), " Volume label is 00000000001");
  EXPECT_EQ(shell("fsck.fat -n '" + image_.string() + "' >/dev/null"), 0);

  EXPECT_EQ(run("/C label.com a: next exit").status, 0);
  EXPECT_EQ(mlabel(), " Volume label is NEXT");
  EXPECT_EQ(run("/C VOL A:").output, "\r\n Volume in drive A is NEXT\r\n Volume Serial Number is 1234-ABCD\r\n");
}

TEST_F(Interpreter, LabelRefusesBadLabelsAndLeavesTheDiskAlone) {
  makeImage("KEEP");
  const std::string before = readFile(image_);
  struct Case {
    const char* tail;
    const char* message;
  };
  const Case cases[] = {
      {"/C LABEL.COM A:000000000012 exit", "Volume label too long: at most 11 characters\r\n"},
      {"/C LABEL.COM A:BAD*NAME", "Invalid characters in volume label\r\n"},
      {"/C LABEL.COM A:A.B", "Invalid characters in volume label\r\n"},
      {"/C LABEL.COM A:", "No volume label given. Usage: LABEL.COM d:label\r\n"},
      {"/C LABEL.COM NAME", "Cannot label drive C: it is the host file system. Usage: LABEL.COM d:label\r\n"},
      {"/C LABEL.COM B:NAME", "Drive B stands for nothing: VOLSTAMP_DRIVE_B is empty\r\nInvalid drive specification\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const ChildResult label = run(c.tail);
    EXPECT_NE(label.status, 0);
    EXPECT_EQ(label.output, c.message);
    EXPECT_EQ(readFile(image_), before);
  }
}

TEST_F(Interpreter, UnknownCommandsAndBatchFilesAreNotRun) {
  const std::string script = "#!/bin/sh\ntouch RAN\n";
  writeFile(dir_ / "RUNME.BAT", script);
  writeFile(dir_ / "bin" / "other.bat", script);
  fs::permissions(dir_ / "RUNME.BAT", fs::perms::owner_all);
  fs::permissions(dir_ / "bin" / "other.bat", fs::perms::owner_all);
  for (const char* tail : {"/C NOSUCH", "/C NOSUCH.COM A:", "/C RUNME", "/C RUNME.BAT", "/C other", "/C OTHER.BAT"}) {
    SCOPED_TRACE(tail);
    const ChildResult command = run(tail);
    EXPECT_NE(command.status, 0);
    EXPECT_EQ(command.output, "Bad command or file name\r\n");
  }
  EXPECT_FALSE(fs::exists(dir_ / "RAN"));
}

TEST_F(Interpreter, FindsProgramsWithoutRegardToCaseAndPassesItsStatus) {
  fs::copy_file(reportArgumentsPath, dir_ / "bin" / "report.com");
  fs::copy_file(reportArgumentsPath, dir_ / "Here.Exe");
  ChildResult command = run("/C REPORT one Two  three");
  EXPECT_EQ(command.output, "[one]\r\n[Two]\r\n[three]\r\n");
  EXPECT_EQ(command.status, 3);

  command = run("/C report.COM x");
  EXPECT_EQ(command.output, "[x]\r\n");
  EXPECT_EQ(command.status, 1);

  command = run("/C here");  // .COM is tried first, then .EXE
  EXPECT_EQ(command.status, 0);

  // Redirection of a found program, in both directions.
  writeFile(dir_ / "IN.TXT", "from the file\r\n");
  command = run("/C report a <in.txt >out.txt");
  EXPECT_EQ(command.output, "");
  EXPECT_EQ(command.status, 1);
  EXPECT_EQ(readFile(dir_ / "OUT.TXT"), "[a]\r\nfrom the file\r\n");
  EXPECT_EQ(run("/C report <MISSING.TXT").output, "File not found\r\n");
}

TEST_F(Interpreter, RedirectionReplacesNamesAndRefusesSpecialFiles) {
  makeImage("00000000001");
  fs::copy_file(reportArgumentsPath, dir_ / "bin" / "REPORT.COM");
  const std::string precious(1000, 'p');
  writeFile(dir_ / "PRECIOUS.TXT", precious);
  const std::string report = "\r\n Volume in drive A is 00000000001\r\n Volume Serial Number is 1234-ABCD\r\n";

  // VOL, a built-in, and a started program (waited for, so that the output
  // can take its name when it ends): a link and a second name are replaced.
  struct Case {
    const char* tail;
    std::string output;
    int status;
  };
  for (const Case& c : {Case{"/C VOL A:>TEMPOR.FIL", report, 0}, Case{"/C REPORT x y >TEMPOR.FIL", "[x]\r\n[y]\r\n", 2}}) {
    SCOPED_TRACE(c.tail);
    for (bool hardLink : {false, true}) {
      fs::remove(dir_ / "TEMPOR.FIL");
      if (hardLink)
        fs::create_hard_link(dir_ / "PRECIOUS.TXT", dir_ / "TEMPOR.FIL");
      else
        fs::create_symlink("PRECIOUS.TXT", dir_ / "TEMPOR.FIL");
      const ChildResult command = run(c.tail);
      EXPECT_EQ(command.status, c.status);
      EXPECT_EQ(command.output, "");
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "TEMPOR.FIL")));
      EXPECT_EQ(readFile(dir_ / "TEMPOR.FIL"), c.output);
      EXPECT_EQ(readFile(dir_ / "PRECIOUS.TXT"), precious);
    }
  }

  // A FIFO is refused at once, in both directions, without waiting for a
  // reader or a writer; so is a read-only file.
  fs::remove(dir_ / "TEMPOR.FIL");
  ASSERT_EQ(mkfifo((dir_ / "TEMPOR.FIL").c_str(), 0666), 0);
  for (const char* tail : {"/C VOL A:>TEMPOR.FIL", "/C VOL A:>>TEMPOR.FIL", "/C REPORT >TEMPOR.FIL"}) {
    SCOPED_TRACE(tail);
    const ChildResult command = run(tail);
    EXPECT_NE(command.status, 0);
    EXPECT_EQ(command.output, "File creation error\r\n");
  }
  EXPECT_EQ(run("/C REPORT <TEMPOR.FIL").output, "File not found\r\n");
  EXPECT_EQ(run("/C REPORT </dev/tty").output, "File not found\r\n");
  fs::permissions(dir_ / "PRECIOUS.TXT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(run("/C VOL A:>PRECIOUS.TXT").output, "File creation error\r\n");
  EXPECT_EQ(readFile(dir_ / "PRECIOUS.TXT"), precious);
  // Nothing was left behind on the way.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.img", "PRECIOUS.TXT", "TEMPOR.FIL", "bin"}));
}

// The current directory first, then PATH, then the interpreter's own
// directory. On PATH only the name as typed, in upper case and in lower
// case are tried; the current directory matches without regard to case.
TEST_F(Interpreter, SearchOrderAndTheSpellingsTriedOnPath) {
  const auto script = [&](const fs::path& path, const std::string& says) {
    writeFile(path, "#!/bin/sh\nprintf '" + says + "\\r\\n'\n");
    fs::permissions(path, fs::perms::owner_all);
  };
  script(dir_ / "which.com", "current");
  script(dir_ / "bin" / "WHICH.COM", "path");
  script(dir_ / "bin" / "LABEL.COM", "label on path");
  script(dir_ / "bin" / "Mixed.Com", "mixed");
  script(dir_ / "bin" / "UPPER.EXE", "upper");
  script(dir_ / "bin" / "lower.com", "lower");
  struct Case {
    const char* tail;
    const char* output;
  };
  const Case cases[] = {
      {"/C WHICH", "current\r\n"},
      {"/C LABEL.COM A:X exit", "label on path\r\n"},  // ahead of the bundled one
      {"/C Mixed.Com", "mixed\r\n"},
      {"/C MIXED", "Bad command or file name\r\n"},
      {"/C mixed.com", "Bad command or file name\r\n"},
      {"/C upper", "upper\r\n"},
      {"/C Lower.COM", "lower\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(run(c.tail).output, c.output);
  }
  fs::rename(dir_ / "bin" / "Mixed.Com", dir_ / "Mixed.Com");
  EXPECT_EQ(run("/C MIXED").output, "mixed\r\n");
}

// A program of the current folder runs only when it is this user's or
// root's and writable by nobody else (a folder others write into must not
// put programs in root's way); any other is passed over, once said, and
// the search goes on.
TEST_F(Interpreter, TheCurrentFolderOffersOnlyProgramsOfThisUserOrRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "handing a file to another user needs root";
  constexpr uid_t kOther = 4321;
  const auto script = [&](const fs::path& path, const std::string& says, mode_t mode, uid_t owner) {
    fs::remove(path);
    writeFile(path, "#!/bin/sh\nprintf '" + says + "\\r\\n'\n");
    ASSERT_EQ(chown(path.c_str(), owner, 0), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  };
  const auto link = [&](const fs::path& path, const std::string& target, uid_t owner) {
    fs::remove(path);
    fs::create_symlink(target, path);
    ASSERT_EQ(lchown(path.c_str(), owner, 0), 0);
  };
  script(dir_ / "bin" / "WHICH.COM", "path", 0755, 0);
  const std::string other = "Not run: ./which.com is owned by uid 4321, not by you or root\r\n";
  const std::string shared = "Not run: ./which.com can be written by others than its owner\r\n";
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string output;
  };
  const Case cases[] = {
      {"root's", [&] { script(dir_ / "which.com", "current", 0755, 0); }, "current\r\n"},
      {"another user's", [&] { script(dir_ / "which.com", "current", 0755, kOther); }, other + "path\r\n"},
      {"writable by all", [&] { script(dir_ / "which.com", "current", 0757, 0); }, shared + "path\r\n"},
      {"writable by its group", [&] { script(dir_ / "which.com", "current", 0775, 0); }, shared + "path\r\n"},
      {"a link of root's to root's",
       [&] {
         script(dir_ / "target", "current", 0755, 0);
         link(dir_ / "which.com", "target", 0);
       },
       "current\r\n"},
      {"another user's link to root's",
       [&] {
         script(dir_ / "target", "current", 0755, 0);
         link(dir_ / "which.com", "target", kOther);
       },
       "Not run: ./which.com is a link owned by uid 4321, not by you or root\r\n" "path\r\n"},
      {"a link of root's to another user's",
       [&] {
         script(dir_ / "target", "current", 0755, kOther);
         link(dir_ / "which.com", "target", 0);
       },
       "Not run: ./which.com leads to ./target, owned by uid 4321, not by you or root\r\n" "path\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    EXPECT_EQ(run("/C WHICH").output, c.output);
  }

  // The case of the report: a LABEL.COM planted where root labels disks
  // gives way to the bundled one (which refuses this label), said once.
  script(dir_ / "label.com", "planted", 0755, kOther);
  EXPECT_EQ(run("/C LABEL.COM A:BAD*NAME").output,
            "Not run: ./label.com is owned by uid 4321, not by you or root\r\n"
            "Invalid characters in volume label\r\n");
}

// A label whose flush fails was not written: LABEL.COM asks, as for any
// other write failure, and ends non-zero. With every flush failing, what
// it wrote cannot be put back durably either: the disk is said damaged.
TEST_F(Interpreter, FailedFlushIsAWriteFailure) {
  std::string strace = shellOutput("command -v strace");
  while (!strace.empty() && strace.back() == '\n') strace.pop_back();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  makeImage("OLD");
  std::vector<std::string> traced = environment();
  traced.push_back("ASAN_OPTIONS=detect_leaks=0");  // the leak check cannot run under ptrace
  const ChildResult label =
      Child({strace, "-f", "-o", "/dev/null", "-e", "inject=fsync,fdatasync:error=EIO", interpreterPath,
             "/C  LABEL.COM A:00000000001 exit"},
            traced, dir_.string())
          .runWithPipes("F");
  EXPECT_NE(label.status, 0);
  // The cause (the image's path first, cut to the labeling screen's
  // columns where it is long), then DOS's message; the record line could
  // not be made durable either: said, and nothing else changes.
  const std::string dos = "; the disk is damaged: label it again\r\n"
                          "General failure writing drive A\r\nAbort, Retry, Fail?F\r\n"
                          "Record not written: VOLSTAMP.CSV: written, but not made durable: Input/output error\r\n";
  ASSERT_GE(label.output.size(), dos.size());
  EXPECT_EQ(label.output.substr(label.output.size() - dos.size()), dos) << label.output;
}

TEST_F(Interpreter, NothingIsHandedToAShell) {
  makeImage("00000000001");
  fs::copy_file(reportArgumentsPath, dir_ / "bin" / "REPORT.COM");
  writeFile(dir_ / "Y", "still here");

  ChildResult command = run("/C VOL A:>X;rm -rf Y");
  EXPECT_NE(command.status, 0);
  EXPECT_EQ(command.output, "File creation error\r\n");
  EXPECT_EQ(readFile(dir_ / "Y"), "still here");

  command = run("/C REPORT $(touch Z) `touch W` ;touch V &&");
  EXPECT_EQ(command.output, "[$(touch]\r\n[Z)]\r\n[`touch]\r\n[W`]\r\n[;touch]\r\n[V]\r\n[&&]\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "Z"));
  EXPECT_FALSE(fs::exists(dir_ / "W"));
  EXPECT_FALSE(fs::exists(dir_ / "V"));
}

TEST_F(Interpreter, TailsOtherThanSlashCGiveUsage) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{interpreterPath}, {interpreterPath, ""}, {interpreterPath, "VOL A:"}}) {
    const ChildResult usage = Child(arguments, environment(), dir_.string()).runWithPipes();
    EXPECT_NE(usage.status, 0);
    EXPECT_NE(usage.output.find("Usage: COMMAND.COM /C command-line"), std::string::npos);
  }
  EXPECT_EQ(run("/C EXIT").status, 0);
  EXPECT_EQ(run("/C exit").status, 0);
  EXPECT_EQ(run("/C ").status, 0);
  // The tail split over several arguments, as typed by hand.
  makeImage("SPLIT");
  const ChildResult split = Child({interpreterPath, "/C", "VOL", "A:"}, environment(), dir_.string()).runWithPipes();
  EXPECT_EQ(split.output, "\r\n Volume in drive A is SPLIT\r\n Volume Serial Number is 1234-ABCD\r\n");
  const ChildResult syntax = run("/C VOL A:>");
  EXPECT_NE(syntax.status, 0);
  EXPECT_EQ(syntax.output, "Syntax error\r\n");
}

TEST_F(Interpreter, WriteProtectedDiskAsksAndFailEndsWithoutWriting) {
  makeImage("OLD");
  fs::permissions(image_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const std::string before = readFile(image_);
  TerminalSession session(interpreter("/C  LABEL.COM A:00000000001 exit"));
  ASSERT_TRUE(session.waitFor("Abort, Retry, Fail?")) << session.output();
  session.send("x");  // not an answer: ignored
  session.send("F");
  EXPECT_NE(session.finish(), 0);
  EXPECT_EQ(session.output(), image_.string() + " has no write bits (chmod u+w)\r\n"
                              "Write protect error writing drive A\r\nAbort, Retry, Fail?F\r\n");
  EXPECT_EQ(readFile(image_), before);
}

TEST_F(Interpreter, BreakAtTheQuestionIsAbortAndTheEndOfFileCharacterIsFail) {
  makeImage("OLD");
  fs::permissions(image_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  struct Case {
    const char* how;
    const char* answer;
  };
  // Ctrl+C as SIGINT and as a plain byte (a raw terminal), and Ctrl+D, the
  // terminal's end-of-file character.
  const Case cases[] = {{"SIGINT", "^C\r\n"}, {"\x03", "^C\r\n"}, {"\x04", "\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    TerminalSession session(interpreter("/C  LABEL.COM A:00000000001 exit"));
    ASSERT_TRUE(session.waitFor("Abort, Retry, Fail?")) << session.output();
    if (std::string(c.how) == "SIGINT")
      session.interrupt();
    else
      session.send(c.how);
    EXPECT_NE(session.finish(), 0);
    EXPECT_EQ(session.output(), image_.string() + " has no write bits (chmod u+w)\r\n"
                                "Write protect error writing drive A\r\nAbort, Retry, Fail?" + c.answer);
    EXPECT_EQ(mlabel(), " Volume label is OLD");
  }
}

TEST_F(Interpreter, RetryAfterRemovingTheWriteProtectionWritesTheLabel) {
  makeImage("OLD");
  fs::permissions(image_, fs::perms::owner_write, fs::perm_options::remove);
  TerminalSession session(interpreter("/C  LABEL.COM A:00000000001 exit"));
  ASSERT_TRUE(session.waitFor("Abort, Retry, Fail?")) << session.output();
  session.send("R");
  // The Retry that fails again starts a new page and says it all again.
  ASSERT_TRUE(session.waitFor("Abort, Retry, Fail?R\r\n\f" + image_.string() +
                              " has no write bits (chmod u+w)\r\nWrite protect error writing drive A\r\nAbort, Retry, Fail?"))
      << session.output();
  fs::permissions(image_, fs::perms::owner_write, fs::perm_options::add);
  session.send("r");
  EXPECT_EQ(session.finish(), 0) << session.output();
  EXPECT_EQ(mlabel(), " Volume label is 00000000001");
  EXPECT_EQ(shell("fsck.fat -n '" + image_.string() + "' >/dev/null"), 0);
}

TEST_F(Interpreter, QuestionGoesToTheTerminalNotIntoTheRedirectedFile) {
  // Drive A's image is missing: the drive has no disk.
  TerminalSession session(interpreter("/C VOL A:>TEMPOR.FIL"));
  ASSERT_TRUE(session.waitFor(missingImage() + "Abort, Retry, Fail?")) << session.output();
  makeImage("00000000007");
  dropSerialNumber();
  session.send("R");
  EXPECT_EQ(session.finish(), 0);
  // VOL's one row: the cause alone where it and DOS's message do not fit.
  EXPECT_EQ(session.output(), missingImage() + "Abort, Retry, Fail?R\r\n");
  EXPECT_EQ(readFile(dir_ / "TEMPOR.FIL"), "\r\n Volume in drive A is 00000000007\r\n");
}

TEST_F(Interpreter, AbortAndEndOfInputEndTheQuestionNonZero) {
  {
    TerminalSession session(interpreter("/C VOL A:>TEMPOR.FIL"));
    ASSERT_TRUE(session.waitFor("Abort, Retry, Fail?"));
    session.send("a");
    EXPECT_NE(session.finish(), 0);
    EXPECT_EQ(readFile(dir_ / "TEMPOR.FIL"), "");
  }
  // Without a terminal the question reads standard input; its end is Fail.
  const ChildResult vol = run("/C VOL A:");
  EXPECT_NE(vol.status, 0);
  EXPECT_EQ(vol.output, missingImage() + "Abort, Retry, Fail?\r\n");
  const ChildResult label = run("/C LABEL.COM A:NAME exit", "zR");
  EXPECT_NE(label.status, 0);
  // The Retry meets the same cause: a new page, and the same rows again.
  EXPECT_EQ(label.output, missingImageInRows() +
                              "Not ready writing drive A\r\nAbort, Retry, Fail?R\r\n\f" + missingImageInRows() +
                              "Not ready writing drive A\r\nAbort, Retry, Fail?\r\n");
}

TEST_F(Interpreter, UnformattedDiskIsAGeneralFailure) {
  writeFile(image_, std::string(1474560, '\0'));
  const ChildResult vol = run("/C VOL A:", "F");
  EXPECT_NE(vol.status, 0);
  EXPECT_EQ(vol.output, image_.string() + " holds no FAT file system: is it formatted?\r\nAbort, Retry, Fail?F\r\n");
}

}  // namespace
