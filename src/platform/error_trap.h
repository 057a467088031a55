#pragma once
// The error trap: routes every failure to the one armed handler, and ends
// the program, normally, on the break key or fatally.

#include <cstdint>
#include <functional>

#include "platform/failure.h"
#include <string>

#include "platform/terminal/console.h"
#include "platform/files/file_store.h"
#include "platform/terminal/keyboard.h"

namespace vs {

class ErrorTrap {
 public:
  using Handler = std::function<void()>;

  ErrorTrap(Console& console, Keyboard& keyboard, Clock& clock, FileStore& files);

  void armErrorTrap(Handler handler);
  // The number of the failure being handled; 0 when none is.
  std::int16_t errorNumber() const { return currentError_; }
  // Ends the handling; the caller then continues after the failure.
  void resumeNext();

  // Hands a failure to the handler, or ends the program fatally when no
  // handler is armed or the handler itself failed. `location` identifies
  // the failing place (printed as XXXX:XXXX on the fatal path).
  void route(const Failure& failure, std::uint32_t location);

  [[noreturn]] void endProgram();
  [[noreturn]] void fatal(int number, std::uint32_t location);
  [[noreturn]] void breakEnd();

  // The message table's text for an error number.
  static std::string message(int number);

 private:
  [[noreturn]] void endWithExitPrompt();

  Console& console_;
  Keyboard& keyboard_;
  Clock& clock_;
  FileStore& files_;
  Handler handler_;
  std::int16_t currentError_ = 0;
  bool inHandler_ = false;
};

}  // namespace vs
