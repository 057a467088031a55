#pragma once
// The one record of application state. Every flow reads and writes its
// fields by name; nothing is passed along a transfer of control.

#include <array>

#include "platform/int16.h"
#include "platform/text.h"

namespace vs {

struct AppState {
  // Start-up.
  Int16 storedFileLength;
  Text defaultNumber;
  Text initialRecord;
  Text startSecText;
  Int16 startSecond;
  Text nowSecText;
  Int16 nowSecond;

  // Keys, upper case, "" when no key was waiting.
  Text menuKey;
  Text entryKey;
  Text labelLoopKey;
  Text retrieveKey;
  Text viewDriveKey;
  Text quitKey;

  // Flags: their marker ("1" or "A") when set, "" when clear.
  Text resumeFlag;
  Text driveDetourFlag;
  Text enteredFlag;
  Text retrievedFlag;

  // Drive, numbers and labels.
  Text driveLetter;
  Text driveBeforeSelection;  // driveLetter when drive selection was entered
  Text startNumber;
  Text continueNumber;
  Text headingNumber;
  Text currentLabel;
  Int16 counter;
  Text counterDigits;
  Int16 digitCount;
  Int16 splicePos;

  // Parts of the label command line.
  Text cmdPrefix;
  Text cmdSuffix;
  Text colon;
  Text labelCommand;

  // Number entry: filled[k] and digit[k] for positions 1..11 (index 0 unused).
  std::array<Int16, 12> filled{};
  std::array<Text, 12> digit{};
  Text enteredDigits;

  // Disk view.
  Text volCommand;
  Text volOutput;
  Text volLabel;

  // Error prompt.
  Int16 errNumber;
};

}  // namespace vs
