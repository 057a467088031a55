#pragma once
// One program at a time per stored number file. A second program that
// would count with the same LASTVOL.NUM (in the same folder, through a
// symbolic link to it, or as another name of the same file) must not
// start: the two would show each other's disk labels through TEMPOR.FIL,
// and their saves could move the sequence backwards.
//
// The lock is a listening unix socket in the abstract namespace, named by
// what the file is: the device and inode of the folder that really holds
// it (a symbolic link followed to the folder of its target, even when the
// target does not exist yet) with the final name, and the device and inode
// of the file itself when it exists. Nothing is made in any folder, a
// read-only folder is no obstacle, and the kernel takes the names away
// with the process however it ends. The sockets are close-on-exec, so the
// commands the program runs do not hold them. A second program's bind
// fails; connecting to the name tells it who holds it.

#include <optional>
#include <string>
#include <vector>

namespace vs {

// The program holding a stored number file, as far as the system tells.
struct CounterHolder {
  std::optional<int> pid;
  std::optional<std::string> program;  // its command name
  std::optional<std::string> workingDirectory;
};

class CounterLock {
 public:
  CounterLock() = default;
  ~CounterLock() { release(); }
  CounterLock(const CounterLock&) = delete;
  CounterLock& operator=(const CounterLock&) = delete;

  // Claims the file `name` in the host folder `directory` for as long as
  // this lock lives. nullopt when it is ours (also where the system offers
  // no such sockets: then there is nothing to lock with); otherwise who has
  // it, and nothing is held.
  std::optional<CounterHolder> claim(const std::string& directory, const std::string& name);
  void release();

 private:
  std::vector<int> sockets_;
};

// The refusal for stderr: which file, which process, what to do.
std::string counterInUseMessage(const std::string& directory, const std::string& name, const CounterHolder& holder);

}  // namespace vs
