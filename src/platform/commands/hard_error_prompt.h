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

// Where what is said before the question is shown: the cause and DOS's
// message together keep to `rows` rows of at most `width` columns (paths
// cut in the middle, "/home/u/flo.../disk0042.img", hints shortened and,
// as a last resort, the cause cut), the question taking the row under
// them. With two rows or more the cause has rows of its own above the
// message; where room is short it goes into the message's row.
struct CauseLayout {
  std::size_t width = 79;
  std::size_t rows = 1;
};
// LABEL.COM writes into the labeling screen's rows 14 to 19, of which the
// program blanks columns 1 to 61 before each label: its lines keep to them,
// the cause in two rows, the message and the question under it.
inline constexpr CauseLayout kLabelCommandLayout{61, 3};
// VOL writes from row 17 of the disk view, over its rule: the message (with
// the cause) takes that row and the question row 18, so that the view's
// keys from row 19 on keep their places.
inline constexpr CauseLayout kVolLayout{80, 1};

// Runs a disk operation on a drive, asking after every hardware-level
// failure (no disk, write protection, refusals, unknown media, input and
// output errors) and running it again on Retry. Each failure is named by
// the line of its cause on this machine and DOS's message, laid out as
// `layout` says (drive_failure_report.h). A Retry that fails again starts
// a new page (a form feed, which the program's screen takes as: back to
// the first row of the command's rows, blanked; a terminal as a line feed)
// and says it all again, so that the question stands in the same rows
// however often it is asked. Done when it succeeded; Declined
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
