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
