#!/usr/bin/env bash
# A terminal smaller than 80x25 at start: a clear message, exit status 1,
# nothing drawn.
source "$(dirname "$0")/lib.sh" "$1"

E2E_COLS=70 E2E_ROWS=20 e2e_start "$VOLSTAMP 2> '$WORK/err'"
[[ "$(e2e_status)" == 1 ]] || fail "exit status"
grep -q "80x25" "$WORK/err" || fail "message: $(cat "$WORK/err")"
grep -q "70x20" "$WORK/err" || fail "message: $(cat "$WORK/err")"
[[ ! -e "$WORK/LASTVOL.NUM" ]] || fail "the program went on"
echo "terminal size check: ok"
