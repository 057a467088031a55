#!/usr/bin/env bash
# Normal start: the three-second pause, the main menu, "Q" then "Q": the
# farewell line on row 1, exit status 0, the terminal usable afterwards.
source "$(dirname "$0")/lib.sh" "$1"

printf '\x0b\x0000000000042' > "$WORK/LASTVOL.NUM"
e2e_start "$VOLSTAMP"
e2e_wait_for "Tidy Desk Tools"
start=$(date +%s%N)
e2e_wait_for "MAIN MENU" 8
elapsed=$((($(date +%s%N) - start) / 1000000))
# The pause ends at the third change of the clock's second: between 2 and
# 3 s after it began, with no key pressed. Seen from outside, the screens
# are read up to some 0.5 s late under load.
((elapsed >= 1500 && elapsed <= 4500)) || fail "the introduction screen stood ${elapsed} ms, not a pause of 2 to 3 s"
e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_expect_at 21 24 "[R] Return To Main Menu"
e2e_expect_at 22 24 "[S] Save Last Number And Quit"
e2e_expect_at 23 24 "[Q] Quit Without Saving Number"
e2e_keys Q
e2e_wait_for "Tidy Desk Tools    (555)"
e2e_expect_at 1 1 "     Northfield Office Systems Group    Tidy Desk Tools    "
[[ "$(e2e_status)" == 0 ]] || fail "exit status"
e2e_assert_terminal_restored
[[ "$(od -An -c "$WORK/LASTVOL.NUM" | tr -d ' \n')" == '\v\000000000042' ]] || fail "LASTVOL.NUM changed"
echo "normal path and quit: ok (pause seen for ${elapsed} ms)"
