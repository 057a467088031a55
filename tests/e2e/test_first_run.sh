#!/usr/bin/env bash
# First run: the introduction screen, a key, the information screen, a key,
# the main menu with every text at its place; LASTVOL.NUM holds 00000000001.
# Each of the two screens stays until a key, well past a timed pause.
source "$(dirname "$0")/lib.sh" "$1"

e2e_start "$VOLSTAMP"
e2e_wait_for "STEPWISE FLOPPY VOLUME NAME STAMP"
e2e_expect_at 3 34 "Tidy Desk Tools"
e2e_expect_at 5 25 "STEPWISE FLOPPY VOLUME NAME STAMP"
e2e_expect_at 8 26 "Northfield Office Systems Group"
e2e_expect_at 10 31 "Voice  "
e2e_expect_at 12 31 "  Fax  "
e2e_expect_at 19 18 "don't supply sequential labels."

# A wait for a key, not a pause: longer than the normal path's pause of
# up to 3 s, the introduction screen still stands.
sleep 4
e2e_shows "This application will expect" && fail "the introduction screen ended without a key"
e2e_expect_at 3 34 "Tidy Desk Tools"
e2e_press_until Space e2e_shows "This application will expect to find the external DOS command"
# The start-up check wrote the file before the introduction's wait ended.
[[ "$(od -An -tx1 "$WORK/LASTVOL.NUM" | tr -d ' \n')" == "0b003030303030303030303031" ]] ||
  fail "LASTVOL.NUM: $(od -An -tx1 "$WORK/LASTVOL.NUM")"
e2e_expect_at 3 24 "STEPWISE FLOPPY VOLUME NAME STAMP"
e2e_expect_at 21 10 "designed with Zero Doc Operating System perameters."
e2e_expect_at 23 18 "Watch For Other Tidy Desk Tools In The Future"

sleep 4
e2e_shows "MAIN MENU" && fail "the information screen ended without a key"
e2e_expect_at 21 10 "designed with Zero Doc Operating System perameters."
e2e_press_until Enter e2e_shows "MAIN MENU"
e2e_expect_at 3 24 "STEPWISE FLOPPY VOLUME NAME STAMP"
e2e_expect_at 5 36 "MAIN MENU"
e2e_expect_at 8 18 "[D] Select Drive To Do Auto Label In [A] [B]"
e2e_expect_at 10 18 "[S] Start Labeling At Volume NUMBER 00000000001"
e2e_expect_at 12 18 "[E] Enter New Number To Start Labeling At"
e2e_expect_at 14 18 "[G] Get Stored Volume Number And Continue"
e2e_expect_at 16 18 "[V] View Labels And Files In Logged Drive"
e2e_expect_at 18 18 "[C] Continue Labeling At Number"
e2e_expect_at 23 24 "[Q] Quit To DOS Operating System"
# The Enter that ended the wait reached the menu, which ignores it.
e2e_keys q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys q
e2e_wait_for "Northfield Office Systems Group    Tidy Desk Tools"
[[ "$(e2e_status)" == 0 ]] || fail "exit status"
echo "first run: ok"
