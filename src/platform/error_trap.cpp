/*
 * Turns a failure number into either a call of the armed handler or a printed message and the end
 * of the program. route() sets the current error and marks handling as in progress; that mark
 * stays until resumeNext() clears it, so a second failure before then is fatal. The ending paths
 * close the files and leave by throwing ProgramExit, so the stack unwinds to main() instead of the
 * process stopping here.
 */
#include "platform/error_trap.h"

#include <cstdio>
#include <map>

namespace vs {

namespace {

// The 43 entries of the message table, 2 to 76: the numbers this program
// raises and the rest of the run-time errors of its kind. Any other number
// is "Unprintable error".
const std::map<int, std::string>& messageTable() {
  static const std::map<int, std::string> table = {
      {2, "Syntax error"},
      {3, "RETURN without GOSUB"},
      {4, "Out of DATA"},
      {5, "Illegal function call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript out of range"},
      {11, "Division by zero"},
      {13, "Type mismatch"},
      {14, "Out of string space"},
      {16, "String formula too complex"},
      {18, "Function not defined"},
      {19, "No RESUME"},
      {20, "RESUME without error"},
      {24, "Device timeout"},
      {25, "Device fault"},
      {26, "FOR without NEXT"},
      {27, "Out of paper"},
      {29, "WHILE without WEND"},
      {30, "WEND without WHILE"},
      {50, "FIELD overflow"},
      {51, "Internal error"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {56, "FIELD statement active"},
      {57, "Device I/O error"},
      {58, "File already exists"},
      {59, "Bad record length"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {63, "Bad record number"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {69, "Communication-buffer overflow"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {74, "Rename across disks"},
      {75, "Path/File access error"},
      {76, "Path not found"},
  };
  return table;
}

}  // namespace

ErrorTrap::ErrorTrap(Console& console, Keyboard& keyboard, Clock& clock, FileStore& files)
    : console_(console), keyboard_(keyboard), clock_(clock), files_(files) {}

std::string ErrorTrap::message(int number) {
  const auto& table = messageTable();
  const auto it = table.find(number);
  return it == table.end() ? "Unprintable error" : it->second;
}

void ErrorTrap::armErrorTrap(Handler handler) { handler_ = std::move(handler); }

void ErrorTrap::resumeNext() {
  currentError_ = 0;
  inHandler_ = false;
}

void ErrorTrap::route(const Failure& failure, std::uint32_t location) {
  currentError_ = static_cast<std::int16_t>(failure.number);
  // fatal() throws and does not come back, so an empty handler_ is never called below. The test
  // must precede the next line, which would make a first failure look like one inside the handler.
  if (!handler_ || inHandler_) fatal(failure.number, location);
  inHandler_ = true;
  handler_();
}

void ErrorTrap::endProgram() {
  files_.closeAll();
  throw ProgramExit{0};
}

void ErrorTrap::endWithExitPrompt() {
  files_.closeAll();
  // Has to follow closeAll(): the channel file store skips a temporary file that is still open on
  // a channel.
  files_.removeTemporaryFiles();  // not left for the exit prompt's wait
  // With either side redirected there may be nobody to press a key, so the program ends without a
  // wait.
  if (!keyboard_.inputRedirected() && !console_.display().outputRedirected()) {
    console_.systemLineEnd();
    console_.systemWrite("Hit any key to return to system");
    console_.display().flush();
    clock_.pauseBriefly();
    // Keys typed before the prompt are dropped, or one of them would end the wait at once.
    keyboard_.clearQueue();
    keyboard_.waitForKey();
    console_.systemLineEnd();
  }
  console_.display().changed();
  throw ProgramExit{0};
}

void ErrorTrap::fatal(int number, std::uint32_t location) {
  char where[16];
  // High half first: 0x00120034 prints as 0012:0034. The masks keep each half to four digits, so
  // the nine characters and the terminator fit in the buffer.
  std::snprintf(where, sizeof where, "%04X:%04X", static_cast<unsigned>(location >> 16) & 0xFFFFu,
                static_cast<unsigned>(location) & 0xFFFFu);
  console_.systemLineEnd();
  console_.systemWrite(message(number) + " in " + "line " + "0" + " of " + "module " + "VOLSTAMP" +
                       " at address " + where);
  console_.systemLineEnd();
  endWithExitPrompt();
}

void ErrorTrap::breakEnd() {
  console_.systemWrite("*Break*");
  endWithExitPrompt();
}

}  // namespace vs
