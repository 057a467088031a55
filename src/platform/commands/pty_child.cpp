#include "platform/commands/pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "platform/commands/terminal_holders.h"
#include "platform/disks/held_write.h"
#include "platform/terminal/console.h"
#include "platform/failure.h"

extern char** environ;

namespace vs {

namespace {

int startFailure(int error) {
  return error == ENOMEM || error == EAGAIN ? err::OutOfMemory : err::IllegalFunctionCall;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool setFlag(int fd, int flag) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | flag) == 0;
}

bool setCloseOnExec(int fd) { return ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0; }

// Writes all of it or gives up; only async-signal-safe calls (runs between
// fork and exec).
void reportErrno(int fd, int error) {
  const char* p = reinterpret_cast<const char*>(&error);
  std::size_t left = sizeof error;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// The program's environment, with the entry that names the child's end of
// the socket of held writes in place of any such entry it had.
std::vector<std::string> childEnvironment(int heldWrites) {
  const std::string key = std::string(kHeldWriteVariable) + "=";
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    if (std::strncmp(*entry, key.c_str(), key.size()) != 0) entries.emplace_back(*entry);
  entries.push_back(key + std::to_string(heldWrites));
  return entries;
}

// In the child: a new session with the terminal as its controlling terminal
// and standard input, output and error, the socket of held writes kept
// open, default signal handling, then the program. Returns only when that
// failed, with the reason.
int becomeChild(int terminal, int heldWrites, const char* path, char* const argv[], char* const envp[]) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The program ignores these; a child has them as any program starts.
  std::signal(SIGPIPE, SIG_DFL);
  std::signal(SIGXFSZ, SIG_DFL);
  if (::setsid() < 0) return errno;
  if (::ioctl(terminal, TIOCSCTTY, 0) < 0) return errno;
  for (int target = 0; target <= 2; ++target) {
    if (terminal == target) {
      if (::fcntl(target, F_SETFD, 0) < 0) return errno;
    } else if (::dup2(terminal, target) < 0) {
      return errno;
    }
  }
  if (::fcntl(heldWrites, F_SETFD, 0) < 0) return errno;
  ::execve(path, argv, envp);
  return errno;
}

}  // namespace

PtyChild::PtyChild(const std::string& path, const std::string& argument, int* execError) {
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(kRows);
  size.ws_col = static_cast<unsigned short>(kColumns);
  int slave = -1;
  char name[256] = {};
  if (::openpty(&master_, &slave, name, nullptr, &size) != 0) raiseError(startFailure(errno));

  int status[2] = {-1, -1};
  int held[2] = {-1, -1};
  auto fail = [&](int error) {
    closeFd(slave);
    closeFd(held[1]);
    closeFd(status[0]);
    closeFd(status[1]);
    closeAll();
    raiseError(startFailure(error));
  };
  if (!setCloseOnExec(master_) || !setCloseOnExec(slave) || !setFlag(master_, O_NONBLOCK)) fail(errno);
  // Raw from the terminal's own settings, so its speed and flags stay sane:
  // no echo, no line editing, no output translation, Ctrl+C a plain byte
  // (the runner sends SIGINT for it itself, also when the terminal's input
  // is full).
  struct termios modes {};
  if (::tcgetattr(slave, &modes) != 0) fail(errno);
  cfmakeraw(&modes);
  if (::tcsetattr(slave, TCSANOW, &modes) != 0) fail(errno);
  // A description of its own: O_NONBLOCK here must not reach the child's
  // standard input, which shares the descriptor it inherits.
  terminal_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (terminal_ < 0) fail(errno);
  if (::pipe2(status, O_CLOEXEC) != 0) fail(errno);
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, held) != 0) fail(errno);
  heldWrites_ = held[0];

  // Everything the child needs is made before the fork: after it, the child
  // only calls what is safe there.
  std::string pathCopy = path;
  std::string argumentCopy = argument;
  char* argv[] = {pathCopy.data(), argumentCopy.data(), nullptr};
  std::vector<std::string> environment = childEnvironment(held[1]);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) fail(errno);
  if (pid == 0) {
    ::close(status[0]);
    reportErrno(status[1], becomeChild(slave, held[1], pathCopy.c_str(), argv, envp.data()));
    ::_exit(127);
  }
  pid_ = pid;
  reaped_ = false;
  closeFd(slave);
  closeFd(held[1]);
  closeFd(status[1]);

  // The status pipe closes unread when exec succeeded; else it carries the
  // reason.
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(status[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  closeFd(status[0]);
  if (got > 0) {
    reap();
    closeAll();
    if (execError != nullptr) *execError = error;
    raiseError(startFailure(error));
  }

  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ >= 0) setCloseOnExec(pidfd_);
}

PtyChild::~PtyChild() {
  if (!reaped_) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    reap();
  }
  closeAll();
}

void PtyChild::closeAll() {
  closeFd(master_);
  closeFd(terminal_);
  closeFd(pidfd_);
  closeFd(heldWrites_);
}

bool PtyChild::hasEnded() {
  if (reaped_) return true;
  siginfo_t info {};
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return errno != EINTR;  // no such child any more: nothing to wait for
  return info.si_pid == pid_;
}

void PtyChild::reap() {
  if (reaped_) return;
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

void PtyChild::signal(int number) {
  if (reaped_) return;
  // Each process gets the signal once: a second kill(2) that reaches it
  // after it has already taken the first is a second delivery.
  const pid_t foreground = ::tcgetpgrp(master_);
  if (foreground > 0 && foreground != pid_) ::kill(-foreground, number);
  ::kill(-pid_, number);
  const pid_t group = ::getpgid(pid_);
  if (group > 0 && group != pid_ && group != foreground) ::kill(pid_, number);  // it left its group
}

void PtyChild::discardInput() {
  if (terminal_ >= 0) ::tcflush(terminal_, TCIFLUSH);
}

void PtyChild::hangUp(bool endThem) {
  if (master_ < 0) return;
  struct stat terminal {};
  const bool known = terminal_ >= 0 && ::fstat(terminal_, &terminal) == 0;
  closeFd(terminal_);
  // The far side reports the hangup only when nothing has the terminal
  // open any more: then there is nobody to look for.
  pollfd side{master_, POLLIN, 0};
  const bool nobodyLeft = ::poll(&side, 1, 0) == 1 && (side.revents & POLLHUP) != 0;
  if (known && !nobodyLeft) {
    for (const pid_t holder : processesHoldingTerminal(terminal.st_rdev)) {
      if (endThem) {
        ::kill(holder, SIGKILL);
      } else {
        ::kill(holder, SIGHUP);
        ::kill(holder, SIGCONT);
      }
    }
  }
  closeFd(master_);
}

char PtyChild::endOfFileCharacter() const {
  termios modes {};
  if (terminal_ >= 0 && ::tcgetattr(terminal_, &modes) == 0 && modes.c_cc[VEOF] != _POSIX_VDISABLE)
    return static_cast<char>(modes.c_cc[VEOF]);
  return '\x04';
}

}  // namespace vs
