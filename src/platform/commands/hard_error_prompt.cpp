#include "platform/commands/hard_error_prompt.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/commands/drive_failure_report.h"
#include "platform/commands/leftover_files.h"
#include "platform/disks/disk_failure.h"
#include "platform/failure.h"

namespace vs {

namespace {

const char* const lineEnd = "\r\n";
const char* const kNewPage = "\f";

// Puts a terminal into raw mode without echo for one key, and back after.
class RawKeyMode {
 public:
  explicit RawKeyMode(int fd) : fd_(fd) {
    if (!isatty(fd_) || tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~RawKeyMode() {
    if (active_) tcsetattr(fd_, TCSANOW, &saved_);
  }
  RawKeyMode(const RawKeyMode&) = delete;
  RawKeyMode& operator=(const RawKeyMode&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

volatile std::sig_atomic_t breakPressed = 0;
volatile std::sig_atomic_t waitingForKey = 0;
int breakOutput = STDOUT_FILENO;

// Outside a wait for a key the break ends the command here and now; in a
// wait (the only place the signal is let through then) it only ends the
// wait.
void onBreak(int) {
  if (waitingForKey == 0) {
    [[maybe_unused]] const ssize_t shown = write(breakOutput, "^C\r\n", 4);
    removeLeftoverFiles();
    _exit(kBreakStatus);
  }
  breakPressed = 1;
}

// The end-of-file character of a terminal; none for other input.
std::optional<char> endOfFileCharacter(int fd) {
  termios modes{};
  if (!isatty(fd) || tcgetattr(fd, &modes) != 0 || modes.c_cc[VEOF] == _POSIX_VDISABLE) return std::nullopt;
  return static_cast<char>(modes.c_cc[VEOF]);
}

struct KeyRead {
  enum class Kind { Key, Break, Ended } kind = Kind::Ended;
  char key = 0;
};

// The next byte of the input. The break is blocked except inside
// ppoll(2), so it cannot slip in between the look at it and the wait.
// Ctrl+C read as a byte (a terminal that sends no signal for it) is the
// break too.
KeyRead readKey(int fd) {
  const std::optional<char> endOfFile = endOfFileCharacter(fd);
  sigset_t watched, before;
  sigemptyset(&watched);
  sigaddset(&watched, SIGINT);
  sigprocmask(SIG_BLOCK, &watched, &before);
  waitingForKey = 1;
  KeyRead got;
  for (;;) {
    if (breakPressed != 0) {
      breakPressed = 0;
      got.kind = KeyRead::Kind::Break;
      break;
    }
    pollfd input{fd, POLLIN, 0};
    const int ready = ppoll(&input, 1, nullptr, &before);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    char key = 0;
    const ssize_t n = read(fd, &key, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n != 1 || key == endOfFile) break;
    got = {key == '\x03' ? KeyRead::Kind::Break : KeyRead::Kind::Key, key};
    break;
  }
  waitingForKey = 0;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return got;
}

}  // namespace

std::optional<HardErrorAction> actionForKey(char key) {
  switch (key) {
    case 'A':
    case 'a':
      return HardErrorAction::Abort;
    case 'R':
    case 'r':
      return HardErrorAction::Retry;
    case 'F':
    case 'f':
      return HardErrorAction::Fail;
    default:
      return std::nullopt;
  }
}

TerminalPort controllingTerminal() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return TerminalPort{};
  return TerminalPort{fd, fd};
}

void writeAll(int fd, const Text& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

void watchBreakKey(const TerminalPort& terminal) {
  breakOutput = terminal.output;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the wait must see the signal
  action.sa_handler = onBreak;
  sigaction(SIGINT, &action, nullptr);
}

HardErrorAction askAbortRetryFail(const TerminalPort& terminal, const Text& message) {
  writeAll(terminal.output, message + lineEnd + "Abort, Retry, Fail?");
  RawKeyMode rawMode(terminal.input);
  for (;;) {
    const KeyRead got = readKey(terminal.input);
    if (got.kind == KeyRead::Kind::Break) {
      writeAll(terminal.output, Text("^C") + lineEnd);
      return HardErrorAction::Abort;
    }
    if (got.kind == KeyRead::Kind::Ended) {
      writeAll(terminal.output, lineEnd);
      return HardErrorAction::Fail;
    }
    if (const auto action = actionForKey(got.key)) {
      writeAll(terminal.output, upperCase(Text(1, got.key)) + lineEnd);
      return *action;
    }
  }
}

namespace {

// Says what went wrong, in the handler of the failure: after a Retry a
// new page first, then the cause and DOS's message; asks unless the drive
// does not exist. The outcome, or nullopt for Retry; a failure that is not
// the drive's propagates.
std::optional<DiskOutcome> answerFailure(const std::function<TerminalPort()>& openTerminal, char drive,
                                         DiskAccess access, CauseLayout layout, const Failure& failure,
                                         const DiskFailure* disk, bool retried, HardErrorAction* answer) {
  const auto report = reportDriveFailure(lookUpDriveFacts(drive), access, failure, disk, layout);
  if (!report) throw;
  const TerminalPort terminal = openTerminal();
  if (retried) writeAll(terminal.output, kNewPage);
  if (report->error == DosError::InvalidDrive) {
    writeAll(terminal.output, report->lines + lineEnd);
    return DiskOutcome::InvalidDrive;
  }
  const HardErrorAction action = askAbortRetryFail(terminal, report->lines);
  if (answer != nullptr) *answer = action;
  if (action != HardErrorAction::Retry) return DiskOutcome::Declined;
  return std::nullopt;
}

}  // namespace

DiskOutcome withHardErrorRetries(const TerminalPort& terminal, char drive, DiskAccess access,
                                 const std::function<void()>& operation, CauseLayout layout) {
  return withHardErrorRetries([&] { return terminal; }, drive, access, operation, layout);
}

DiskOutcome withHardErrorRetries(const std::function<TerminalPort()>& terminal, char drive, DiskAccess access,
                                 const std::function<void()>& operation, CauseLayout layout,
                                 HardErrorAction* answer) {
  for (bool retried = false;; retried = true) {
    std::optional<DiskOutcome> outcome;
    try {
      operation();
      return DiskOutcome::Done;
    } catch (const DiskFailure& failure) {
      outcome = answerFailure(terminal, drive, access, layout, failure, &failure, retried, answer);
    } catch (const Failure& failure) {
      outcome = answerFailure(terminal, drive, access, layout, failure, nullptr, retried, answer);
    }
    if (outcome) return *outcome;
  }
}

void holdMessageUntilKey(const TerminalPort& terminal) {
  if (isatty(terminal.input) == 0) return;
  writeAll(terminal.output, "Press any key to continue . . .");
  RawKeyMode rawMode(terminal.input);
  const bool broken = readKey(terminal.input).kind == KeyRead::Kind::Break;
  writeAll(terminal.output, (broken ? Text("^C") : Text()) + lineEnd);
}

}  // namespace vs
