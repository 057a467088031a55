#pragma once
// A disk write that spans sectors, held whole against signals from outside
// (HeldSignals) and announced to the program that runs this command, if
// one does: SIGKILL cannot be held, so the program must not send it while
// the write is under way.
//
// The program hands its command one end of a socket, named by the number
// in the environment entry kHeldWriteVariable (inherited by everything the
// command starts). A held write sends kEnteringHeldWrite there and goes on
// only once the program answered kGoOn: the program has then given up any
// plan to end the command by force until kLeftHeldWrite comes. A program
// that ended the command instead never answers, and the command ends before
// its first byte is written. Without such a socket, or when the program
// does not answer within a few seconds, the write simply goes on.

#include "platform/disks/held_signals.h"

namespace vs {

inline constexpr char kHeldWriteVariable[] = "VOLSTAMP_HELD_WRITE_FD";
inline constexpr char kEnteringHeldWrite = 'B';
inline constexpr char kLeftHeldWrite = 'E';
inline constexpr char kGoOn = 'G';

// One byte on the socket, never waiting. Sending gives true when it went;
// receiving gives the byte, 0 when none is there, -1 at the socket's end.
bool sendHeldWriteByte(int fd, char byte);
int receiveHeldWriteByte(int fd);

class HeldWrite {
 public:
  HeldWrite();
  // Says that the write is over, then lets held signals act.
  ~HeldWrite();
  HeldWrite(const HeldWrite&) = delete;
  HeldWrite& operator=(const HeldWrite&) = delete;

 private:
  const HeldSignals held_;
  int announcedTo_ = -1;
};

}  // namespace vs
