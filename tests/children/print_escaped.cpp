// Started by the command runner's tests as the interpreter: prints its
// command line (the tail after "/C ") with \e \r \n \t \b \a \\ and \xHH
// turned into the bytes they name, then exits.

#include <unistd.h>

#include <cstring>
#include <string>

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

std::string decode(const char* s) {
  std::string out;
  for (; *s != '\0'; ++s) {
    if (*s != '\\' || s[1] == '\0') {
      out += *s;
      continue;
    }
    switch (*++s) {
      case 'e': out += '\x1b'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'a': out += '\a'; break;
      case 'x':
        if (s[1] != '\0' && s[2] != '\0') {
          out += static_cast<char>(hexDigit(s[1]) * 16 + hexDigit(s[2]));
          s += 2;
        }
        break;
      default: out += *s;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strncmp(argv[1], "/C ", 3) != 0) return 2;
  const std::string bytes = decode(argv[1] + 3);
  return write(STDOUT_FILENO, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) ? 0 : 1;
}
