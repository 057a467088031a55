#pragma once
// The processes that still have a terminal open, found through /proc: a
// command's terminal is hung up when the command ends, and a process it
// left behind in a session of its own gets no SIGHUP from the system for
// that (only the terminal's session does).

#include <sys/types.h>

#include <vector>

namespace vs {

// Every process but this one with a descriptor open on the character
// device `terminal`; only those whose descriptors this process may look at
// (its own user's, or all for root).
std::vector<pid_t> processesHoldingTerminal(dev_t terminal);

}  // namespace vs
