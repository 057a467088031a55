#!/usr/bin/env bash
# Started in a folder that has been removed: no crash, but the start-up's
# prompts for a LASTVOL.NUM that cannot be opened ("Path Not Found" first),
# the first-run screens, the main menu; Q Q ends with status 0 and nothing
# is written anywhere.
source "$(dirname "$0")/lib.sh" "$1"

mkdir "$WORK/d"
e2e_start "sh -c \"cd '$WORK/d' && rmdir '$WORK/d' && exec '$VOLSTAMP'\""
e2e_wait_for "Path Not Found  Press Enter"
e2e_expect_at 13 18 "             Path Not Found  Press Enter"
e2e_expect_at 3 34 "Tidy Desk Tools"
# The other prompts of the start-up check, then the introduction's wait.
e2e_press_until Enter e2e_shows "This application will expect to find the external DOS command"
e2e_press_until Enter e2e_shows "MAIN MENU"
e2e_keys q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys q
[[ "$(e2e_status)" == 0 ]] || fail "exit status $(e2e_status)"
e2e_assert_terminal_restored
[[ ! -e "$WORK/d" ]] || fail "the removed folder came back"
leftover=$(find "$WORK" -mindepth 1 ! -name '.status' ! -name '.stty')
[[ -z "$leftover" ]] || fail "files made: $leftover"
echo "removed folder: ok"
