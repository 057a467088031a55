#!/usr/bin/env bash
# A terminal smaller than 80x24 at start: a clear message that says how to
# make it larger, exit status 1, nothing drawn. 80x24 itself runs.
source "$(dirname "$0")/lib.sh" "$1"

for size in 70x20 80x23 79x24; do
  E2E_COLS=${size%x*} E2E_ROWS=${size#*x} e2e_start "$VOLSTAMP 2> '$WORK/err'"
  [[ "$(e2e_status)" == 1 ]] || fail "$size: exit status"
  grep -q "at least 80x24" "$WORK/err" || fail "$size: message: $(cat "$WORK/err")"
  grep -q "$size" "$WORK/err" || fail "$size: message: $(cat "$WORK/err")"
  grep -q "Enlarge the window" "$WORK/err" || fail "$size: message: $(cat "$WORK/err")"
  [[ ! -e "$WORK/LASTVOL.NUM" ]] || fail "$size: the program went on"
  e2e_stop
done
printf '\x0b\x0000000000001' > "$WORK/LASTVOL.NUM"
E2E_ROWS=24 e2e_start "$VOLSTAMP"
e2e_wait_for "MAIN MENU" 10
e2e_keys Q Q
[[ "$(e2e_status)" == 0 ]] || fail "80x24: exit status"
echo "terminal size check: ok"
