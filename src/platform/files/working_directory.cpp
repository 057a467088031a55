/*
 * Lets getcwd allocate a buffer of the size the path needs, which the unique_ptr then frees.
 */
#include "platform/files/working_directory.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace vs {

std::string workingDirectory() {
  const std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
  return path ? std::string(path.get()) : std::string(".");
}

}  // namespace vs
