#include "platform/disks/held_write.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>

namespace vs {
namespace {

// The program answers at once; one that is stuck must not stop the write.
constexpr std::chrono::milliseconds kLongestWaitForAnswer{5000};

// The program's socket, from the environment; -1 when none is named, or
// what is named is no socket (never a standard descriptor).
int programSocket() {
  const char* value = std::getenv(kHeldWriteVariable);
  if (value == nullptr || *value == '\0') return -1;
  char* end = nullptr;
  errno = 0;
  const long fd = std::strtol(value, &end, 10);
  if (errno != 0 || *end != '\0' || fd <= 2 || fd > INT_MAX) return -1;
  struct stat info {};
  if (::fstat(static_cast<int>(fd), &info) != 0 || !S_ISSOCK(info.st_mode)) return -1;
  return static_cast<int>(fd);
}

void waitForGoOn(int fd) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + kLongestWaitForAnswer;
  for (;;) {
    const int got = receiveHeldWriteByte(fd);
    if (got == kGoOn || got < 0) return;  // answered, or no program any more
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    pollfd answer{fd, POLLIN, 0};
    if (::poll(&answer, 1, static_cast<int>(left)) < 0 && errno != EINTR) return;
  }
}

}  // namespace

bool sendHeldWriteByte(int fd, char byte) {
  ssize_t n = 0;
  do {
    n = ::send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  return n == 1;
}

int receiveHeldWriteByte(int fd) {
  char byte = 0;
  ssize_t n = 0;
  do {
    n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n == 1) return static_cast<unsigned char>(byte);
  return n == 0 || errno != EAGAIN ? -1 : 0;
}

HeldWrite::HeldWrite() {
  const int fd = programSocket();
  if (fd < 0) return;
  // An answer left over from an earlier write that stopped waiting for it
  // is not this one's.
  while (receiveHeldWriteByte(fd) > 0) {
  }
  if (!sendHeldWriteByte(fd, kEnteringHeldWrite)) return;
  announcedTo_ = fd;
  waitForGoOn(fd);
}

HeldWrite::~HeldWrite() {
  if (announcedTo_ >= 0) sendHeldWriteByte(announcedTo_, kLeftHeldWrite);
}

}  // namespace vs
