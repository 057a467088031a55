#pragma once
// What the program printed on standard output must have got there: a
// full disk or a closed pipe behind it is an error, as in every GNU tool.

#include <string>

namespace vs {

// Flushes standard output. `status` when everything written got there;
// otherwise says why on standard error and gives 1.
int finishStandardOutput(int status);
// "cannot write to standard output: No space left on device", from errno.
std::string standardOutputFault(int error);

}  // namespace vs
