#!/usr/bin/env bash
# A terminal smaller than 80x24 at start: a message naming the size needed
# and the size found, and saying how to make it larger, exit status 1, not
# one byte drawn on the terminal (not even an escape sequence), no
# LASTVOL.NUM made. The pane's output is recorded from before the program
# starts. 80x24 itself runs, and its recording shows that the recording
# sees what is drawn.
source "$(dirname "$0")/lib.sh" "$1"

cat >"$WORK/start-when-told" <<EOF
#!/bin/sh
while [ ! -e "$WORK/go" ]; do sleep 0.05; done
exec "$VOLSTAMP" 2> "$WORK/err"
EOF
chmod +x "$WORK/start-when-told"

# Starts the program in a COLSxROWS pane with everything the pane shows
# recorded in $WORK/drawn.
start_recorded() {
  rm -f "$WORK/go" "$WORK/drawn" "$WORK/err"
  E2E_COLS=$1 E2E_ROWS=$2 e2e_start "$WORK/start-when-told"
  "${TMUX_CMD[@]}" pipe-pane -t main "cat > '$WORK/drawn'"
  : >"$WORK/go"
}

for size in 70x20 80x23 79x24; do
  start_recorded "${size%x*}" "${size#*x}"
  [[ "$(e2e_status)" == 1 ]] || fail "$size: exit status"
  grep -qF "needs at least 80x24 (columns x rows), this one is $size." "$WORK/err" ||
    fail "$size: message: $(cat "$WORK/err")"
  grep -q "Enlarge the window" "$WORK/err" || fail "$size: message: $(cat "$WORK/err")"
  sleep 0.3  # what the pane shows reaches the recording
  [[ ! -s "$WORK/drawn" ]] || fail "$size: drawn on the terminal: $(od -c "$WORK/drawn" | head -5)"
  [[ ! -e "$WORK/LASTVOL.NUM" ]] || fail "$size: the program went on"
  e2e_stop
done

printf '\x0b\x0000000000001' > "$WORK/LASTVOL.NUM"
start_recorded 80 24
e2e_wait_for "MAIN MENU" 10
[[ -s "$WORK/drawn" ]] || fail "the recording of the pane saw nothing drawn"
e2e_keys Q Q
[[ "$(e2e_status)" == 0 ]] || fail "80x24: exit status"
echo "terminal size check: ok"
