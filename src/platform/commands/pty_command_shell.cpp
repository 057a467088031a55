#include "platform/commands/pty_command_shell.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/failure.h"
#include "platform/commands/pty_child.h"
#include "platform/disks/held_write.h"
#include "platform/terminal/signals.h"
#include "platform/commands/teletype_filter.h"

extern char** environ;

namespace vs {

namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kReadSize = 4096;
// Keys read ahead for a child that does not read them yet. Redirected input
// beyond this waits where it is; from a terminal further keys are read and
// dropped, so that the break key is always seen.
constexpr std::size_t kMostKeysHeld = 4096;
// Output still taken in after the child ended (a program it left behind
// may still be writing).
constexpr std::size_t kMostDrainedAfterEnd = 1 << 20;
// Without a descriptor that signals the child's end, ask this often.
constexpr int kEndPollMs = 20;
// Ctrl+C, the break key.
constexpr char kBreakByte = 3;

// A command told to end (the break key, the end of input, an ending
// signal to the program) has this long before it is ended by force; after
// SIGTERM, this long before SIGKILL.
constexpr milliseconds kGraceToEnd{2000};
constexpr milliseconds kGraceAfterTerm{1000};
// A command inside a held write (a label written over several sectors) is
// never ended by force: the escalation waits until it leaves the write,
// unless the write has taken this long, when it is taken as hung.
constexpr milliseconds kLongestHeldWrite{30000};
constexpr int kMostNoticesAtOnce = 64;

// Output that keeps coming is shown at most once a frame, and at most
// kMostOutputPerFrame bytes of it are taken in a frame: a child that writes
// faster waits on its full terminal, so a flood costs a small share of a
// core and the keys are still read.
constexpr milliseconds kFrame{40};
constexpr std::size_t kMostOutputPerFrame = 16 * 1024;

enum class Transfer { Some, Nothing, Closed };

// Reads what is there now without waiting, at most `most` bytes.
Transfer readSome(int fd, std::string& into, std::size_t most = kReadSize) {
  char buffer[kReadSize];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, std::min(most, sizeof buffer));
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      return Transfer::Some;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return Transfer::Nothing;
    return Transfer::Closed;  // end of input, or EIO: the other side is gone
  }
}

// Where a run stands with ending its child.
enum class Stage {
  Running,      // keys go to the child
  InputEnded,   // the keyboard's input ended: the terminal's EOF sent after the last keys
  Interrupted,  // the break key was pressed: SIGINT sent
  Terminated,   // still running after either: SIGTERM sent
  Ending,       // the program got an ending signal: passed on to the child
  Killed,       // SIGKILL sent
};

// One run of a child: its output into the console, keys to it; the break
// key, the end of input and ending signals passed on to it.
class ChildRun {
 public:
  ChildRun(PtyChild& child, Console& console, Keyboard& keyboard, const ScreenArea& area)
      : child_(child),
        console_(console),
        area_(area),
        keyboard_(keyboard),
        keysFd_(keyboard.rawInputFd()),
        heldWriteFd_(child.heldWriteFd()),
        dropExcessKeys_(!keyboard.inputRedirected()) {}

  void run() {
    console_.startCommandOutput();
    toChild_ = keyboard_.takeQueuedBytes();
    writeKeys();
    while (!child_.hasEnded()) {
      waitForActivity();
      if (signals::pendingEnd() != 0 && endingSignal_ == 0) passOnEndingSignal();
      escalateWhenDue();
    }
    // Whatever the command left behind in its group goes with it once it
    // was told to end, but not in the middle of a held write.
    if (stage_ != Stage::Running) {
      waitForHeldWrites();
      child_.signal(SIGKILL);
    }
    if (endingSignal_ != 0) endProgram();
    drainOutput();
    giveBackKeys();
    // What is still on the terminal, having left the command's group, is
    // hung up; ended, when the command was told to end.
    child_.hangUp(stage_ != Stage::Running);
    child_.reap();
  }

 private:
  void waitForActivity() {
    pollfd fds[5];
    nfds_t count = 0;
    const auto add = [&](int fd, short events) -> int {
      if (fd < 0 || events == 0) return -1;
      fds[count] = pollfd{fd, events, 0};
      return static_cast<int>(count++);
    };
    const bool wantOutput = outputOpen_ && takenInFrame_ < kMostOutputPerFrame;
    const bool wantToWrite = keysGoToChild() && !toChild_.empty();
    const int master =
        add(child_.masterFd(), static_cast<short>((wantOutput ? POLLIN : 0) | (wantToWrite ? POLLOUT : 0)));
    const int keys = add(readsKeys() ? keysFd_ : -1, POLLIN);
    const int wake = add(signals::wakeFd(), POLLIN);
    const int held = add(heldWriteFd_, POLLIN);
    add(child_.endFd(), POLLIN);

    const int ready = ::poll(fds, count, timeoutMs());
    if (ready < 0) {
      if (errno != EINTR) ::poll(nullptr, 0, kEndPollMs);  // never spin on a broken poll
      return;
    }
    if (wake >= 0 && fds[wake].revents != 0) {
      signals::drainWake();
      showPending_ = true;  // a resize or continue asks for a repaint
    }
    if (master >= 0) {
      const short got = fds[master].revents;
      if (got & POLLOUT) writeKeys();
      if (wantOutput && (got & (POLLIN | POLLHUP | POLLERR))) takeOutput();
    }
    if (keys >= 0 && (fds[keys].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) takeKeys();
    if (held >= 0 && fds[held].revents != 0) takeHeldWriteNotices();
    showAtFrameEnd();
  }

  // The command's notices of its held writes, in order. A write is let go
  // on unless the command is being killed already (then it ends before it
  // writes). An escalation that fell due inside a write acts as soon as
  // the write is left, before any further write is let go on, so that
  // writes one after another cannot put it off for ever.
  void takeHeldWriteNotices() {
    // A command that floods the socket still leaves the runner its keys.
    for (int taken = 0; taken < kMostNoticesAtOnce; ++taken) {
      const int notice = receiveHeldWriteByte(heldWriteFd_);
      if (notice == 0) return;
      if (notice < 0) {
        // Nothing that could write holds the socket any more.
        heldWriteFd_ = -1;
        heldWrites_ = 0;
        return;
      }
      if (notice == kEnteringHeldWrite && stage_ != Stage::Killed) {
        sendHeldWriteByte(heldWriteFd_, kGoOn);
        if (heldWrites_++ == 0) heldSince_ = Steady::now();
      } else if (notice == kLeftHeldWrite && heldWrites_ > 0 && --heldWrites_ == 0) {
        escalateWhenDue();
      }
    }
  }

  bool insideHeldWrite() const { return heldWrites_ > 0 && Steady::now() < heldSince_ + kLongestHeldWrite; }

  // Once the command has ended, what it left inside a held write (a
  // command it started) is given the time to finish it.
  void waitForHeldWrites() {
    while (heldWriteFd_ >= 0 && insideHeldWrite()) {
      const auto left = std::chrono::ceil<milliseconds>(heldSince_ + kLongestHeldWrite - Steady::now()).count();
      pollfd held{heldWriteFd_, POLLIN, 0};
      if (::poll(&held, 1, static_cast<int>(std::max<long long>(left, 0))) < 0 && errno != EINTR) return;
      takeHeldWriteNotices();
    }
  }

  // Until the next thing to do: the end of a frame with output to show or
  // a budget spent, or the next escalation.
  int timeoutMs() const {
    std::optional<Steady::time_point> next = deadline_;
    if (next && insideHeldWrite()) next = std::max(*next, heldSince_ + kLongestHeldWrite);
    const auto sooner = [&](Steady::time_point t) {
      if (!next || t < *next) next = t;
    };
    if (showPending_ || takenInFrame_ > 0) sooner(frameStart_ + kFrame);
    if (child_.endFd() < 0) sooner(Steady::now() + milliseconds(kEndPollMs));
    if (!next) return -1;
    const auto left = std::chrono::ceil<milliseconds>(*next - Steady::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
  }

  void takeOutput() {
    std::string bytes;
    const Transfer got = readSome(child_.masterFd(), bytes, kMostOutputPerFrame - takenInFrame_);
    if (got == Transfer::Closed) outputOpen_ = false;
    takenInFrame_ += bytes.size();
    intoConsole(bytes);
  }

  void intoConsole(const std::string& bytes) {
    const std::string shown = filter_.feed(bytes);
    if (shown.empty()) return;
    console_.commandWrite(shown, area_);
    showPending_ = true;
  }

  // Output is shown at once after a quiet frame, else when its frame ends;
  // a new frame begins with every showing.
  void showAtFrameEnd() {
    const auto now = Steady::now();
    if (now < frameStart_ + kFrame || (!showPending_ && takenInFrame_ == 0)) return;
    if (showPending_) console_.display().flush();
    showPending_ = false;
    takenInFrame_ = 0;
    frameStart_ = now;
  }

  // Keys are the child's until the break or the end of input; those typed
  // after the break wait in the input for the program.
  bool readsKeys() const {
    if (keysFd_ < 0 || stage_ != Stage::Running) return false;
    return dropExcessKeys_ || toChild_.size() < kMostKeysHeld;
  }

  void takeKeys() {
    std::string bytes;
    const Transfer got = readSome(keysFd_, bytes);
    for (const char byte : bytes) {
      if (byte == kBreakByte && stage_ == Stage::Running)
        interrupt();
      else if (toChild_.size() < kMostKeysHeld || !dropExcessKeys_)
        toChild_ += byte;
    }
    if (got == Transfer::Closed) {
      keysFd_ = -1;  // input gone: stop asking
      if (stage_ == Stage::Running) endInput();
    }
    writeKeys();
  }

  void writeKeys() {
    while (keysGoToChild() && !toChild_.empty()) {
      const ssize_t n = ::write(child_.masterFd(), toChild_.data(), toChild_.size());
      if (n > 0) {
        toChild_.erase(0, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        return;  // full for now (EAGAIN), or the terminal is gone
      }
    }
  }

  bool keysGoToChild() const { return stage_ == Stage::Running || stage_ == Stage::InputEnded; }

  // The break key is the command's: the keys typed before it are thrown
  // away (neither the command nor the program acts on them), the command's
  // terminal sends it SIGINT, and the keys typed after it are the
  // program's again.
  void interrupt() {
    toChild_.clear();
    child_.discardInput();
    tellChild(Stage::Interrupted, SIGINT, kGraceToEnd);
  }

  // The end of input reaches the command in its place, after the keys
  // before it: the terminal's end-of-file character, which a reader in
  // canonical mode gets as the end and the bundled commands take as it.
  // No signal: a command that reads nothing (a label that needs no
  // answer) goes on undisturbed, within the grace.
  void endInput() {
    eofByte_ = child_.endOfFileCharacter();
    toChild_ += eofByte_;
    stage_ = Stage::InputEnded;
    deadline_ = Steady::now() + kGraceToEnd;
  }

  // An ending signal to the program goes on to the command, which may
  // finish what it must not leave half done, within a grace.
  void passOnEndingSignal() {
    endingSignal_ = signals::pendingEnd();
    tellChild(Stage::Ending, endingSignal_, kGraceToEnd);
  }

  void tellChild(Stage stage, int signal, milliseconds grace) {
    stage_ = stage;
    child_.signal(signal);
    deadline_ = Steady::now() + grace;
  }

  void escalateWhenDue() {
    if (!deadline_ || Steady::now() < *deadline_ || insideHeldWrite()) return;
    switch (stage_) {
      case Stage::Interrupted:
      case Stage::InputEnded:
        tellChild(Stage::Terminated, SIGTERM, kGraceAfterTerm);
        break;
      case Stage::Terminated:
      case Stage::Ending:
        child_.signal(SIGKILL);
        stage_ = Stage::Killed;
        deadline_.reset();
        break;
      case Stage::Running:
      case Stage::Killed:
        deadline_.reset();
        break;
    }
  }

  // Everything the child wrote is shown before it is reaped.
  void drainOutput() {
    std::size_t drained = 0;
    while (outputOpen_ && drained < kMostDrainedAfterEnd) {
      std::string bytes;
      if (readSome(child_.masterFd(), bytes) != Transfer::Some) break;
      drained += bytes.size();
      intoConsole(bytes);
    }
    if (showPending_) console_.display().flush();
    showPending_ = false;
  }

  // What the child left unread on its terminal, then what never reached
  // it, back in front of the key queue.
  void giveBackKeys() {
    std::string unread;
    while (readSome(child_.terminalFd(), unread) == Transfer::Some) {
    }
    unread += toChild_;
    toChild_.clear();
    // The end-of-file character was this program's, not a key.
    if (eofByte_ != 0 && !unread.empty() && unread.back() == eofByte_) unread.pop_back();
    if (!unread.empty()) keyboard_.requeueBytes(unread);
  }

  [[noreturn]] void endProgram() {
    child_.hangUp(true);
    child_.reap();
    if (showPending_) console_.display().flush();
    console_.display().setCursorVisible(false);
    throw ProgramExit{128 + endingSignal_};
  }

  PtyChild& child_;
  Console& console_;
  const ScreenArea area_;
  Keyboard& keyboard_;
  int keysFd_;
  int heldWriteFd_;
  int heldWrites_ = 0;
  Steady::time_point heldSince_{};
  const bool dropExcessKeys_;
  bool outputOpen_ = true;
  std::string toChild_;
  TeletypeFilter filter_;

  Stage stage_ = Stage::Running;
  std::optional<Steady::time_point> deadline_;
  char eofByte_ = 0;
  int endingSignal_ = 0;

  Steady::time_point frameStart_{};
  std::size_t takenInFrame_ = 0;
  bool showPending_ = false;
};

std::string workingDirectory() {
  std::error_code error;
  const auto path = std::filesystem::current_path(error);
  return error ? std::string(".") : path.string();
}

}  // namespace

std::string interpreterPath(const std::string& currentDirectory) {
  static constexpr char kKey[] = "COMSPEC=";
  constexpr std::size_t kKeyLength = sizeof kKey - 1;
  std::string name = "\\COMMAND.COM";
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, kKey, kKeyLength) == 0) {
      name = *entry + kKeyLength;
      break;
    }
  }
  if (name.empty() || name.front() != '\\') return name;
  std::string path = currentDirectory;
  if (path.empty() || path.back() != '/') path += '/';
  std::string rest = name.substr(1);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  return path + rest;
}

void PtyCommandShell::runCommand(const Text& commandLine) {
  // The rows the screen leaves this command, for this run only.
  const ScreenArea area = console_.commandArea();
  console_.keepCommandOutputTo(kWholeScreen);
  if (commandLine.size() > kLongestCommandLine) raiseError(err::IllegalFunctionCall);
  const std::string tail = "/C " + commandLine;
  const std::string interpreter = interpreterPath(workingDirectory());
  int execError = 0;
  std::optional<PtyChild> started;
  try {
    started.emplace(interpreter, tail, &execError);
  } catch (const Failure&) {
    if (execError != 0 && !unstarted_) unstarted_ = Unstarted{interpreter, execError};
    throw;
  }
  PtyChild& child = *started;

  Display& display = console_.display();
  display.setCursorVisible(true);
  display.flush();
  ChildRun(child, console_, keyboard_, area).run();
  display.setCursorVisible(false);

  // The cursor stays where the output left it; below the text window one
  // line end brings it back (row 25 scrolls the window).
  if (console_.state().cursorRow > console_.state().windowBottom) console_.endLine();
  display.flush();
}

}  // namespace vs
