#pragma once
// The six full screens. Each clears the screen and writes fixed texts at
// fixed positions; every drawing step is a resumption point of its own.

#include "flow/app.h"

namespace vs {

void drawIntroScreen(App& a);
void drawInfoScreen(App& a);
void drawMainMenuScreen(App& a);
void drawActionScreen(App& a);
void drawViewScreen(App& a);
void drawTerminateScreen(App& a);

// What a command run from a screen may write on: on the labeling screen
// the rows the label step blanks before each label (14 to 19, columns 1
// to 61), above the action keys; on the disk view the rows of DOS's
// message and question (17 and 18), above the view's keys.
inline constexpr ScreenArea kLabelCommandRows{14, 19, 1, 61};
inline constexpr ScreenArea kVolCommandRows{17, 18, 1, kColumns};

// The maker's texts that stand on more than one screen.
namespace maker {
inline constexpr const char* kProduct = "Tidy Desk Tools";
inline constexpr const char* kCompany = "Northfield Office Systems Group";
inline constexpr const char* kTitle = "STEPWISE FLOPPY VOLUME NAME STAMP";
inline constexpr const char* kPostalAddress = "12 Harbor Lane, Northfield MA";  // 29 characters
inline constexpr const char* kVoiceNumber = "(555) 010-4477";                  // 14 characters each
inline constexpr const char* kModemNumber = "(555) 010-4478";
inline constexpr const char* kFaxNumber = "(555) 010-4479";
inline constexpr const char* kToolCredit = "Made with GNU g++ 12.2 & CMake 3.25";  // 35 characters
}  // namespace maker

}  // namespace vs
