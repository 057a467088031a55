"""How the benchmarks recognise each screen of the program once it is fully
drawn."""

from bench_support import TITLE


def intro(s):
    return s.contains(5, 25, TITLE) and s.contains(19, 18, "don't supply sequential labels.")


def info(s):
    return s.contains(3, 24, TITLE) and s.contains(23, 18, "Watch For Other Tidy Desk Tools In The Future")


def main_menu(s):
    return s.contains(5, 36, "MAIN MENU") and s.contains(23, 24, "[Q] Quit To DOS Operating System")


def drive_selection(s):
    return s.contains(13, 20, "Press Key Indicating Drive Choice [A] [B]") and s.contains(21, 24, "[C] Continue Action")


def number_entry(s):
    return s.contains(5, 30, "ENTER NEW START NUMBER") and s.contains(15, 34, ">           <")


def disk_view(s):
    # The label (or NO LABEL) comes last, after the listing and VOL.
    return (s.contains(5, 24, "      VIEW LABELS AND FILES      ") and s.contains(18, 35, ">")
            and s.contains(18, 47, "<") and s.text(18)[35:46].strip() != "")


def view_drive_prompt(s):
    return s.contains(18, 13, "Please Enter Letter Indicating Drive To View [A] [B]")


def terminate(s):
    return s.contains(5, 31, "TERMINATE PROGRAM ?") and s.contains(17, 10, "life a little easier.")
