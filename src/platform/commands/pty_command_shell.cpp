#include "platform/commands/pty_command_shell.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/failure.h"
#include "platform/commands/pty_child.h"
#include "platform/terminal/signals.h"
#include "platform/commands/teletype_filter.h"

extern char** environ;

namespace vs {

namespace {

constexpr std::size_t kReadSize = 4096;
// Keys read ahead for a child that does not read them yet; beyond this the
// rest waits in the keyboard's own input.
constexpr std::size_t kMostKeysHeld = 4096;
// Output still taken in after the child ended (a program it left behind
// may still be writing).
constexpr std::size_t kMostDrainedAfterEnd = 1 << 20;
// Without a descriptor that signals the child's end, ask this often.
constexpr int kEndPollMs = 20;

enum class Transfer { Some, Nothing, Closed };

// Reads what is there now without waiting.
Transfer readSome(int fd, std::string& into) {
  char buffer[kReadSize];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      return Transfer::Some;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return Transfer::Nothing;
    return Transfer::Closed;  // end of input, or EIO: the other side is gone
  }
}

// One run of a child: its output into the console, keys to it.
class ChildRun {
 public:
  ChildRun(PtyChild& child, Console& console, Keyboard& keyboard)
      : child_(child), console_(console), keyboard_(keyboard), keysFd_(keyboard.rawInputFd()) {}

  void run() {
    toChild_ = keyboard_.takeQueuedBytes();
    writeKeys();
    while (!child_.hasEnded()) {
      waitForActivity();
      if (signals::pendingEnd() != 0) endOnSignal();
    }
    drainOutput();
    giveBackKeys();
    child_.reap();
  }

 private:
  void waitForActivity() {
    pollfd fds[4];
    nfds_t count = 0;
    const auto add = [&](int fd, short events) -> pollfd* {
      if (fd < 0) return nullptr;
      fds[count] = pollfd{fd, events, 0};
      return &fds[count++];
    };
    const std::size_t master = count;
    add(outputOpen_ ? child_.masterFd() : -1, static_cast<short>(POLLIN | (toChild_.empty() ? 0 : POLLOUT)));
    const bool hasMaster = count > master;
    const std::size_t keys = count;
    add(toChild_.size() < kMostKeysHeld ? keysFd_ : -1, POLLIN);
    const bool hasKeys = count > keys;
    add(signals::wakeFd(), POLLIN);
    add(child_.endFd(), POLLIN);

    const int ready = ::poll(fds, count, child_.endFd() >= 0 ? -1 : kEndPollMs);
    if (ready < 0) {
      if (errno != EINTR) ::poll(nullptr, 0, kEndPollMs);  // never spin on a broken poll
      return;
    }
    if (signals::wakeFd() >= 0) {
      signals::drainWake();
      console_.display().flush();  // a resize or continue asks for a repaint
    }
    if (hasMaster) {
      const short got = fds[master].revents;
      if (got & POLLOUT) writeKeys();
      if (got & (POLLIN | POLLHUP | POLLERR)) takeOutput();
    }
    if (hasKeys && (fds[keys].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) takeKeys();
  }

  void takeOutput() {
    std::string bytes;
    if (readSome(child_.masterFd(), bytes) == Transfer::Closed) outputOpen_ = false;
    show(bytes);
  }

  void show(const std::string& bytes) {
    const std::string shown = filter_.feed(bytes);
    if (shown.empty()) return;
    console_.systemWrite(shown);
    console_.display().flush();
  }

  void takeKeys() {
    if (readSome(keysFd_, toChild_) == Transfer::Closed) keysFd_ = -1;  // input gone: stop asking
    writeKeys();
  }

  void writeKeys() {
    while (!toChild_.empty()) {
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

  // Everything the child wrote is shown before it is reaped.
  void drainOutput() {
    std::size_t drained = 0;
    while (outputOpen_ && drained < kMostDrainedAfterEnd) {
      std::string bytes;
      if (readSome(child_.masterFd(), bytes) != Transfer::Some) break;
      drained += bytes.size();
      show(bytes);
    }
  }

  // What the child left unread on its terminal, then what never reached
  // it, back in front of the key queue.
  void giveBackKeys() {
    std::string unread;
    while (readSome(child_.terminalFd(), unread) == Transfer::Some) {
    }
    unread += toChild_;
    toChild_.clear();
    if (!unread.empty()) keyboard_.requeueBytes(unread);
  }

  [[noreturn]] void endOnSignal() {
    child_.kill();
    console_.display().setCursorVisible(false);
    signals::throwIfEnding();
    throw ProgramExit{128 + signals::pendingEnd()};
  }

  PtyChild& child_;
  Console& console_;
  Keyboard& keyboard_;
  int keysFd_;
  bool outputOpen_ = true;
  std::string toChild_;
  TeletypeFilter filter_;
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
  if (commandLine.size() > kLongestCommandLine) raiseError(err::IllegalFunctionCall);
  const std::string tail = "/C " + commandLine;
  PtyChild child(interpreterPath(workingDirectory()), tail);

  Display& display = console_.display();
  display.setCursorVisible(true);
  display.flush();
  ChildRun(child, console_, keyboard_).run();
  display.setCursorVisible(false);

  // The cursor stays where the output left it; below the text window one
  // line end brings it back (row 25 scrolls the window).
  if (console_.state().cursorRow > console_.state().windowBottom) console_.endLine();
  display.flush();
}

}  // namespace vs
