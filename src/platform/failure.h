#pragma once
// Failures and program ends travel as exceptions.
//
// A platform operation or an integer overflow that fails throws Failure with
// the error number; the step runner catches it, hands it to the armed handler
// and resumes at the next resumption point. ProgramExit unwinds everything to
// main(), which restores the terminal and returns the status.

#include <cstdint>

namespace vs {

struct Failure {
  int number;
};

[[noreturn]] inline void raiseError(int number) { throw Failure{number}; }

struct ProgramExit {
  int status;
};

// Error numbers the platform and the arithmetic raise.
namespace err {
inline constexpr int IllegalFunctionCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int TypeMismatch = 13;
inline constexpr int DeviceFault = 25;
inline constexpr int BadFileNameOrNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int BadFileMode = 54;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIoError = 57;
inline constexpr int BadRecordLength = 59;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEnd = 62;
inline constexpr int BadRecordNumber = 63;
inline constexpr int BadFileName = 64;
inline constexpr int TooManyFiles = 67;
inline constexpr int DeviceUnavailable = 68;
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
inline constexpr int DiskMediaError = 72;
inline constexpr int PathFileAccessError = 75;
inline constexpr int PathNotFound = 76;
}  // namespace err

}  // namespace vs
