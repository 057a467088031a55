#include "platform/commands/hard_error_prompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"

namespace vs {

namespace {

const char* const lineEnd = "\r\n";

Text accessWord(DiskAccess access) { return access == DiskAccess::Reading ? "reading" : "writing"; }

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

// The next byte of the terminal; nullopt at end of input or on an error.
std::optional<char> readKey(int fd) {
  for (;;) {
    char key = 0;
    const ssize_t got = read(fd, &key, 1);
    if (got == 1) return key;
    if (got < 0 && errno == EINTR) continue;
    return std::nullopt;
  }
}

}  // namespace

bool asksAboutFailure(int number) {
  return number == err::DiskNotReady || number == err::PermissionDenied || number == err::DiskMediaError ||
         number == err::DeviceFault || number == err::DeviceIoError;
}

Text hardErrorMessage(int number, DiskAccess access, char drive) {
  const Text where = " drive " + Text(1, drive);
  switch (number) {
    case err::DeviceUnavailable:
      return "Invalid drive specification";
    case err::DiskNotReady:
      return "Not ready " + accessWord(access) + where;
    case err::PermissionDenied:
      return "Write protect error writing" + where;
    case err::DeviceFault:
      return "Write fault error writing" + where;
    case err::DiskMediaError:
    case err::DeviceIoError:
      return "General failure " + accessWord(access) + where;
    default:
      return "";
  }
}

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

HardErrorAction askAbortRetryFail(const TerminalPort& terminal, const Text& message) {
  writeAll(terminal.output, message + lineEnd + "Abort, Retry, Fail?");
  RawKeyMode rawMode(terminal.input);
  for (;;) {
    const std::optional<char> key = readKey(terminal.input);
    if (!key) {
      writeAll(terminal.output, lineEnd);
      return HardErrorAction::Fail;
    }
    if (const auto action = actionForKey(*key)) {
      writeAll(terminal.output, upperCase(Text(1, *key)) + lineEnd);
      return *action;
    }
  }
}

DiskOutcome withHardErrorRetries(const TerminalPort& terminal, char drive, DiskAccess access,
                                 const std::function<void()>& operation) {
  return withHardErrorRetries([&] { return terminal; }, drive, access, operation);
}

DiskOutcome withHardErrorRetries(const std::function<TerminalPort()>& terminal, char drive, DiskAccess access,
                                 const std::function<void()>& operation) {
  for (;;) {
    try {
      operation();
      return DiskOutcome::Done;
    } catch (const Failure& failure) {
      if (failure.number == err::DeviceUnavailable) {
        writeAll(terminal().output, hardErrorMessage(failure.number, access, drive) + lineEnd);
        return DiskOutcome::InvalidDrive;
      }
      if (!asksAboutFailure(failure.number)) throw;
      const Text message = hardErrorMessage(failure.number, access, drive);
      if (askAbortRetryFail(terminal(), message) != HardErrorAction::Retry) return DiskOutcome::Declined;
    }
  }
}

void holdMessageUntilKey(const TerminalPort& terminal) {
  if (isatty(terminal.input) == 0) return;
  writeAll(terminal.output, "Press any key to continue . . .");
  RawKeyMode rawMode(terminal.input);
  readKey(terminal.input);
  writeAll(terminal.output, lineEnd);
}

}  // namespace vs
