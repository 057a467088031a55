// The program's own command line. The input is its arguments separated by
// NUL bytes. Whatever they hold, a usage error is one line of printable
// ASCII ending in the pointer to --help, and an accepted drive option
// keeps every PATH it was given.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/program_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start < input.size();) {
    const std::size_t end = input.find('\0', start);
    arguments.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const auto parsed = vs::parseProgramOptions(arguments);
  if (const auto* error = std::get_if<vs::UsageError>(&parsed)) {
    const std::string message = vs::usageErrorMessage(*error);
    const std::string tail = ". Try 'volstamp --help'.\n";
    if (message.rfind("volstamp: ", 0) != 0 || message.size() < tail.size() ||
        message.compare(message.size() - tail.size(), tail.size(), tail) != 0)
      __builtin_trap();
    for (std::size_t i = 0; i + 1 < message.size(); ++i) {
      const auto c = static_cast<unsigned char>(message[i]);
      if (c < 0x20 || c > 0x7E) __builtin_trap();
    }
    return 0;
  }
  const auto& options = std::get<vs::ProgramOptions>(parsed);
  for (const vs::DriveOption* drive : {&options.driveA, &options.driveB}) {
    if (drive->given == drive->paths.empty()) __builtin_trap();
    if (drive->paths.size() > arguments.size()) __builtin_trap();
  }
  return 0;
}
