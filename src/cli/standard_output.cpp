/*
 * Flushes the C++ and C output buffers and turns a failed write into exit status 1.
 */
#include "cli/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace vs {

std::string standardOutputFault(int error) {
  return std::string("cannot write to standard output: ") + (error != 0 ? std::strerror(error) : "write error");
}

int finishStandardOutput(int status) {
  // Cleared so that an older error is not reported; if it stays 0, the message says "write error".
  errno = 0;
  std::cout.flush();
  const bool failed = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (!failed) return status;
  std::cerr << "volstamp: " << standardOutputFault(errno) << "\n";
  return 1;
}

}  // namespace vs
