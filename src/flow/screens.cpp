/*
 * Draws each full screen by handing a fixed table of small drawing closures to the runner. A draw
 * function builds its table once, on its first call, and passes it with its screen id to
 * runProcedure, which makes a break check before each entry. A failure in one entry goes to the
 * error trap, and once that returns the next entry is drawn. The helpers only build closures;
 * nothing reaches the console until the runner calls them with the App.
 */
#include "flow/screens.h"

#include <string>

#include "flow/step_runner.h"

namespace vs {

namespace {

// The ids run from 1 to 6 and, with bit 0x8000 added, form the high half of the location given to
// the trap: the fourth entry of MainMenuScreen is 0x80030004. Reordering the list changes those
// locations, and an id has to stay below 0x8000.
enum ScreenId : std::uint16_t { IntroScreen = 1, InfoScreen, MainMenuScreen, ActionScreen, ViewScreen, TerminateScreen };

using Draw = std::function<void(App&)>;

Draw clear() {
  return [](App& a) { a.console.clearScreen(); };
}
Draw textMode() {
  return [](App& a) { a.console.setTextMode(0); };
}
// Captures by copy, so a text built on the spot, such as Text(80, '_') or a joined string, lives
// as long as the table that holds the closure.
Draw text(int row, int column, Text t) {
  return [=](App& a) { a.writeAt(row, column, t); };
}
// Shared by the five screens other than the introduction, which puts the same text at row 5,
// column 25.
Draw title() { return text(3, 24, maker::kTitle); }

}  // namespace

void drawIntroScreen(App& a) {
  static const Procedure steps = {
      clear(),
      textMode(),
      text(3, 34, maker::kProduct),
      text(5, 25, maker::kTitle),
      text(7, 40, "By"),
      text(8, 26, maker::kCompany),
      text(9, 27, maker::kPostalAddress),
      text(10, 31, std::string("Voice  ") + maker::kVoiceNumber),
      text(11, 31, std::string("Modem  ") + maker::kModemNumber),
      text(12, 31, std::string("  Fax  ") + maker::kFaxNumber),
      text(16, 18, "A straight forward disk labeling program that"),
      text(17, 18, "addresses the tedium of creating volume labels"),
      text(18, 18, "for those cataloging programs that require but"),
      text(19, 18, "don't supply sequential labels."),
      text(23, 25, maker::kToolCredit),
  };
  a.runner.runProcedure(IntroScreen, steps);
}

void drawInfoScreen(App& a) {
  static const Procedure steps = {
      clear(),
      textMode(),
      title(),
      text(5, 10, "This application will expect to find the external DOS command "),
      text(6, 10, "LABEL.COM to be in a directory in the PATH or in the current"),
      text(7, 10, "directory. This is to insure that this program is compatable"),
      text(8, 10, "with DOS 2.xx and later."),
      text(10, 10, "When run, VOLSTAMP.EXE will look for the file LASTVOL.NUM and"),
      text(11, 10, "if it does not exist it will create it and subsequent running"),
      text(12, 10, "of VOLSTAMP will suppress this message and cause the intro-"),
      text(13, 10, "ductory screen to terminate in three seconds."),
      text(15, 10, "Do not erase LASTVOL.NUM as it stores the number of the last"),
      text(16, 10, "disk labeled. If you do erase it, VOLSTAMP will re-create it"),
      text(17, 10, "but your last number will be lost and this message will be "),
      text(18, 10, "active once again."),
      text(20, 10, "Any other instructions would be redundant as the program was"),
      text(21, 10, "designed with Zero Doc Operating System perameters."),
      text(23, 18, "Watch For Other Tidy Desk Tools In The Future"),
  };
  a.runner.runProcedure(InfoScreen, steps);
}

// The row 18 line ends in a blank with nothing after it, since the menu flow appends
// continueNumber there; if the line moves, that flow's cursor position has to move too.
void drawMainMenuScreen(App& a) {
  static const Procedure steps = {
      clear(),
      textMode(),
      title(),
      text(5, 36, "MAIN MENU"),
      text(8, 18, "[D] Select Drive To Do Auto Label In [A] [B]"),
      text(10, 18, "[S] Start Labeling At Volume NUMBER 00000000001"),
      text(12, 18, "[E] Enter New Number To Start Labeling At"),
      text(14, 18, "[G] Get Stored Volume Number And Continue"),
      text(16, 18, "[V] View Labels And Files In Logged Drive"),
      text(18, 18, "[C] Continue Labeling At Number "),
      text(23, 24, "[Q] Quit To DOS Operating System"),
  };
  a.runner.runProcedure(MainMenuScreen, steps);
}

// Rows 4 to 20 stay empty for the flow that follows: Labeling puts its heading in row 5, the label
// in row 13 and command output in rows 14 to 19.
void drawActionScreen(App& a) {
  static const Procedure steps = {
      clear(),
      textMode(),
      title(),
      text(21, 24, "[C] Continue Action"),
      text(22, 24, "[R] Return To Main Menu"),
      text(23, 24, "[Q] Quit To DOS Operating System"),
  };
  a.runner.runProcedure(ActionScreen, steps);
}

// The lines in rows 6 and 17 frame rows 7 to 16, which the disk view makes its text window for the
// listing; row 18 is left free for the label.
void drawViewScreen(App& a) {
  static const Procedure steps = {
      clear(),
      textMode(),
      title(),
      text(5, 24, "      VIEW LABELS AND FILES      "),
      text(6, 1, Text(80, '_')),
      text(17, 1, Text(80, '_')),
      text(19, 24, "[S] Select Another Drive"),
      text(20, 24, "[V] View Another Disk"),
      text(21, 24, "[C] Capture Label Number"),
      text(22, 24, "[R] Return To Main Menu"),
      text(23, 24, "[Q] Quit To DOS Operating System"),
  };
  a.runner.runProcedure(ViewScreen, steps);
}

// The terminate screen keeps the current (always 80 x 25) text mode and
// writes its option lines before the maker's lines.
void drawTerminateScreen(App& a) {
  static const Procedure steps = {
      clear(),
      title(),
      text(5, 31, "TERMINATE PROGRAM ?"),
      text(21, 24, "[R] Return To Main Menu"),
      text(22, 24, "[S] Save Last Number And Quit"),
      text(23, 24, "[Q] Quit Without Saving Number"),
      text(8, 33, maker::kProduct),
      text(10, 24, maker::kCompany),
      text(14, 10, "Please feel free to call and report bugs or problems you may"),
      text(15, 10, "find in this program. Also feel free to call about any other"),
      text(16, 10, "types of applications that you would like to have make your"),
      text(17, 10, "life a little easier."),
  };
  a.runner.runProcedure(TerminateScreen, steps);
}

}  // namespace vs
