#!/usr/bin/env bash
# Ctrl+C is the break key: "*Break*", the exit prompt, a key, exit status 0.
source "$(dirname "$0")/lib.sh" "$1"

printf '\x0b\x0000000000001' > "$WORK/LASTVOL.NUM"
e2e_start "$VOLSTAMP"
e2e_wait_for "MAIN MENU" 8
e2e_keys C-c
e2e_wait_for "*Break*"
e2e_wait_for "Hit any key to return to system"
e2e_press_until x e2e_ended
[[ "$(e2e_status)" == 0 ]] || fail "exit status"
e2e_assert_terminal_restored
echo "break key: ok"
