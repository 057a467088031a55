#!/usr/bin/env bash
# Signals from outside end the program with 128 + the signal's number and
# the terminal restored; a terminal made too small shows a notice, and the
# screen is repainted once it fits again.
source "$(dirname "$0")/lib.sh" "$1"

printf '\x0b\x0000000000001' > "$WORK/LASTVOL.NUM"
for sig in TERM HUP INT; do
  e2e_start "$VOLSTAMP"
  e2e_wait_for "MAIN MENU" 8
  if [[ $sig == TERM ]]; then
    "${TMUX_CMD[@]}" resize-window -t main -x 60 -y 20
    e2e_wait_for "80x24"
    "${TMUX_CMD[@]}" resize-window -t main -x 80 -y 25
    e2e_wait_for "MAIN MENU"
    e2e_expect_at 8 18 "[D] Select Drive To Do Auto Label In [A] [B]"
  fi
  kill "-$sig" "$(e2e_pid)"
  status=$(e2e_status)
  case $sig in TERM) want=143 ;; HUP) want=129 ;; INT) want=130 ;; esac
  [[ "$status" == "$want" ]] || fail "SIG$sig: status $status, want $want"
  e2e_assert_terminal_restored
  e2e_stop
done
echo "signals: ok"
