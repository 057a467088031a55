// Sends one command to a QEMU human monitor listening on a unix socket and
// prints what the monitor answered. Usage: monitor_command SOCKET COMMAND
// Exit status 0 once the monitor has answered, 1 when it cannot be reached.
#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::string_view Prompt = "(qemu) ";

// Reads until the text received ends with the monitor's prompt; false when
// the socket ends or stays silent for 10 s.
bool readToPrompt(int fd, std::string& received) {
  char buffer[4096];
  while (received.size() < Prompt.size() || received.compare(received.size() - Prompt.size(), Prompt.size(), Prompt) != 0) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 10000) <= 0) return false;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: monitor_command SOCKET COMMAND\n");
    return 2;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(argv[1]) >= sizeof address.sun_path) {
    std::fprintf(stderr, "monitor_command: socket path too long: %s\n", argv[1]);
    return 1;
  }
  std::strcpy(address.sun_path, argv[1]);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::fprintf(stderr, "monitor_command: cannot reach %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  std::string greeting;
  if (!readToPrompt(fd, greeting)) {
    std::fprintf(stderr, "monitor_command: %s gave no prompt\n", argv[1]);
    return 1;
  }
  const std::string line = std::string(argv[2]) + "\n";
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    std::fprintf(stderr, "monitor_command: cannot write to %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  std::string answer;
  if (!readToPrompt(fd, answer)) {
    std::fprintf(stderr, "monitor_command: no answer to '%s'\n", argv[2]);
    return 1;
  }
  // The answer echoes the command first; what is left is the monitor's word.
  std::fwrite(answer.data(), 1, answer.size() - Prompt.size(), stdout);
  ::close(fd);
  return 0;
}
