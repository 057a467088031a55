/*
 * Puts the terminal into raw mode for a run and gives it back on exit, terminate or stop, and
 * answers questions about its size and character set. open() records descriptors and modes in the
 * file-wide g, because the exit hook, terminate handler and SIGTSTP handler have no session object
 * to work from. Those paths and restore() meet in restoreNow(), where g.active decides whether
 * anything is left to undo. A title push is only recorded here; the caller writes the bytes.
 */
#include "platform/terminal/terminal_mode.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/terminal/signals.h"

namespace vs {

namespace {

constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kHideCursor[] = "\x1b[?25l";
// XTWINOPS: push and pop the window and icon titles.
constexpr char kPushTitle[] = "\x1b[22;0t";
constexpr char kPopTitle[] = "\x1b[23;0t";

// The one open session, in a form the exit hook and the signal handlers
// may use (they must not touch anything but these and async-signal-safe
// calls).
struct ActiveSession {
  volatile std::sig_atomic_t active = 0;
  pid_t owner = 0;  // a forked child must not reset its parent's terminal
  int inFd = -1;
  int outFd = -1;
  bool haveModes = false;
  bool outputIsTerminal = false;
  volatile std::sig_atomic_t titlePushed = 0;
  // Both mode sets are worked out in open(), so the stop handler only has to apply them.
  termios saved{};
  termios raw{};
};
ActiveSession g;

std::terminate_handler previousTerminate = nullptr;
struct sigaction stopAction {};

// Clearing active first makes a second call, say from the exit hook after restore(), do nothing.
void restoreNow() {
  if (g.active == 0 || getpid() != g.owner) return;
  g.active = 0;
  if (g.haveModes) tcsetattr(g.inFd, TCSADRAIN, &g.saved);
  if (g.outputIsTerminal) [[maybe_unused]] auto w = ::write(g.outFd, kShowCursor, sizeof kShowCursor - 1);
  if (g.outputIsTerminal && g.titlePushed != 0) [[maybe_unused]] auto w = ::write(g.outFd, kPopTitle, sizeof kPopTitle - 1);
  g.titlePushed = 0;
}

void restoreAtExit() { restoreNow(); }

[[noreturn]] void restoreOnTerminate() {
  restoreNow();
  if (previousTerminate) previousTerminate();
  std::abort();
}

// SIGTSTP: hand the terminal back as it was, stop, and take it again once
// continued. The kernel drops the stop for an orphaned process group, so
// raw mode is taken back whether or not the program really stopped.
void onStop(int) {
  // The handler can interrupt code about to read errno, such as the retry test in writeAll().
  const int savedErrno = errno;
  const bool wasActive = g.active != 0;
  restoreNow();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  // SIGTSTP is blocked while its own handler runs, so without this the raised signal would stay
  // pending and the stop would come only after raw mode was taken back.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  // Continued (or never stopped).
  sigaction(SIGTSTP, &stopAction, nullptr);
  if (wasActive) {
    g.active = 1;
    if (g.haveModes) tcsetattr(g.inFd, TCSADRAIN, &g.raw);
    signals::requestRepaint();
  }
  errno = savedErrno;
}

// Works on a copy, so the saved modes stay intact. With ICRNL off Enter arrives as byte 13; output
// flags are left as the user had them.
termios rawModes(termios t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  // Reads follow poll(2); one byte is enough, and 0 then means hang-up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace

std::optional<TerminalSize> terminalSize(int fd) {
  winsize ws{};
  // A terminal may answer with 0 columns or rows; that counts as unknown, so
  // terminalTooSmallMessage() does not refuse it.
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return std::nullopt;
  return TerminalSize{ws.ws_col, ws.ws_row};
}

std::optional<std::string> terminalTooSmallMessage(int outFd) {
  if (!isatty(outFd)) return std::nullopt;
  const auto size = terminalSize(outFd);
  if (!size || fitsScreen(*size)) return std::nullopt;
  return "volstamp: the terminal is too small: it needs at least " + std::to_string(kNeededColumns) + "x" +
         std::to_string(kNeededRows) + " (columns x rows), this one is " + std::to_string(size->columns) + "x" +
         std::to_string(size->rows) + ". Enlarge the window (drag its corner, or maximise it) or choose a "
         "larger size in the terminal's settings, then start volstamp again.\n";
}

bool terminalUsesUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string previous = current ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

// A short write is continued: if 4 of 10 bytes go out, the loop goes on with the other 6. A full
// non-blocking output is waited for a second at a time, and a timeout just leads to another try.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t w = ::write(fd, bytes.data(), bytes.size());
    if (w > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(w));
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 1000) < 0 && errno != EINTR) return false;
    } else {
      return false;
    }
  }
  return true;
}

TerminalSession::TerminalSession(int inFd, int outFd)
    : inFd_(inFd), outFd_(outFd), inputIsTerminal_(isatty(inFd) == 1), outputIsTerminal_(isatty(outFd) == 1) {}

TerminalSession::~TerminalSession() { restore(); }

void TerminalSession::open() {
  signals::install();
  static bool hooksInstalled = false;
  // Registering twice would make previousTerminate point to restoreOnTerminate itself, which would
  // then call itself without end.
  if (!hooksInstalled) {
    hooksInstalled = true;
    std::atexit(restoreAtExit);
    previousTerminate = std::set_terminate(restoreOnTerminate);
  }
  // Must come before g is overwritten: it needs the old descriptors and modes, and otherwise
  // tcgetattr below would save raw modes as the user's.
  restoreNow();  // a session opened before this one
  g.owner = getpid();
  g.inFd = inFd_;
  g.outFd = outFd_;
  g.outputIsTerminal = outputIsTerminal_;
  g.haveModes = inputIsTerminal_ && tcgetattr(inFd_, &g.saved) == 0;
  if (g.haveModes) {
    g.raw = rawModes(g.saved);
    tcsetattr(inFd_, TCSADRAIN, &g.raw);
  }
  g.active = 1;
  opened_ = true;
  if (inputIsTerminal_ || outputIsTerminal_) {
    stopAction.sa_handler = onStop;
    sigemptyset(&stopAction.sa_mask);
    stopAction.sa_flags = 0;
    sigaction(SIGTSTP, &stopAction, nullptr);
  }
  if (outputIsTerminal_) writeAll(outFd_, kHideCursor);
}

void TerminalSession::restore() {
  if (!opened_) return;
  opened_ = false;
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  if (inputIsTerminal_ || outputIsTerminal_) sigaction(SIGTSTP, &dfl, nullptr);
  restoreNow();
}

std::string TerminalSession::pushUserTitle() {
  if (!opened_ || g.active == 0 || !outputIsTerminal_ || g.titlePushed != 0) return "";
  // Set as the bytes are handed out, so the caller must write them, or restoreNow() pops a title
  // that was not pushed.
  g.titlePushed = 1;
  return kPushTitle;
}

bool TerminalSession::holdsUserTitle() const { return opened_ && g.active != 0 && g.titlePushed != 0; }

void TerminalSession::reenter() {
  if (!opened_ || g.active == 0 || !g.haveModes) return;
  tcsetattr(inFd_, TCSADRAIN, &g.raw);
}

}  // namespace vs
