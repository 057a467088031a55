#pragma once
// The question the bundled commands ask after a hardware-level disk failure
// ("Not ready reading drive A", then "Abort, Retry, Fail?"), as the system's
// own interpreter asks it. The question and its key use the terminal, never
// a redirected standard input or output.

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/text.h"

namespace vs {

enum class HardErrorAction { Abort, Retry, Fail };
enum class DiskAccess { Reading, Writing };

// The answer a key gives (either case); nullopt for keys the question ignores.
std::optional<HardErrorAction> actionForKey(char key);

// The terminal the question is asked on.
struct TerminalPort {
  int input = 0;
  int output = 1;
};

// The controlling terminal (/dev/tty) when there is one, else standard
// input and output. The descriptors it opens stay open for the process.
TerminalPort controllingTerminal();

// Writes all of text to fd; errors are ignored (nothing can be reported).
void writeAll(int fd, const Text& text);

// The break key in a bundled command, as a DOS program meets it: Ctrl+C
// (SIGINT) ends the command with "^C" and a line end on the terminal and
// exit status kBreakStatus; while the command waits for a key, the wait
// ends with the break instead.
inline constexpr int kBreakStatus = 130;
void watchBreakKey(const TerminalPort& terminal);

// Names the failure, asks "Abort, Retry, Fail?" and reads keys (one byte at
// a time, the terminal in raw mode meanwhile) until one is an answer, which
// is echoed with a line end. End of input counts as Fail (on a terminal
// also its end-of-file character, Ctrl+D, which the raw mode leaves a
// plain byte); the break key, echoed as "^C", as Abort.
HardErrorAction askAbortRetryFail(const TerminalPort& terminal, const Text& message);

enum class DiskOutcome { Done, Declined, InvalidDrive };

// Where the line that names a failure's cause is shown: rows of at most
// `width` columns, at most `rows` of them when paths cut in the middle
// ("/home/u/flo...isk0042.img") can make it so.
struct CauseLayout {
  std::size_t width = 79;
  std::size_t rows = 1;
};
// LABEL.COM writes into the labeling screen's rows 14 to 19, of which the
// program blanks columns 1 to 61 before each label: its lines keep to them.
inline constexpr CauseLayout kLabelCommandLayout{61, 2};
// VOL writes from row 17 of the disk view, over its rule: the cause takes
// that row, the message and the question the two under it, and the view's
// keys from row 19 on keep their places from column 24.
inline constexpr CauseLayout kVolLayout{79, 1};

// Runs a disk operation on a drive, asking after every hardware-level
// failure (no disk, write protection, refusals, unknown media, input and
// output errors) and running it again on Retry. Each failure is named by
// the line of its cause on this machine (not repeated when a Retry meets
// the same cause again), laid out as `layout` says, and DOS's message, as
// drive_failure_report.h gives them. Done when it succeeded; Declined
// after Abort or Fail; InvalidDrive for a drive that does not exist or
// stands for nothing (whose message is shown, no question asked). Any
// other failure propagates as it is.
DiskOutcome withHardErrorRetries(const TerminalPort& terminal, char drive, DiskAccess access,
                                 const std::function<void()>& operation, CauseLayout layout);
// The same with the terminal asked for only when there is something to
// say: an operation that succeeds at once never opens it. `answer`, when
// given, gets the last answer to the question (Abort or Fail after
// Declined).
DiskOutcome withHardErrorRetries(const std::function<TerminalPort()>& terminal, char drive, DiskAccess access,
                                 const std::function<void()>& operation, CauseLayout layout,
                                 HardErrorAction* answer = nullptr);

// Keeps a message that the user must read on the screen: on a terminal it
// asks for a key before the command ends (the program clears the command's
// rows right after it). Elsewhere it returns at once.
void holdMessageUntilKey(const TerminalPort& terminal);

}  // namespace vs
