#!/usr/bin/env bash
# Ctrl+C while a command runs is the command's: an interpreter that sleeps,
# one that floods the screen and one that ignores SIGINT and SIGTERM are
# ended, nothing of them is left running, and the program goes on as after
# any command (the next label; the disk view's path for a missing report).
# At LABEL.COM's question Ctrl+C answers Abort. Each time a second Ctrl+C
# is then the program's own break.
source "$(dirname "$0")/faults_lib.sh" "$1"

faults_image_with_file A.img
faults_image_with_file P.img
chmod a-w "$WORK/P.img"
VOLSTAMP_DRIVE_A="$WORK/A.img"
# Copies of sleep and yes under names of this test's own, to find what is
# left.
cp "$(command -v sleep)" "$WORK/napper"
cp "$(command -v yes)" "$WORK/flooder"
cat > "$WORK/sleeping-shell" <<EOF
#!/bin/sh
echo "interpreter running"
exec '$WORK/napper' 600
EOF
cat > "$WORK/flooding-shell" <<EOF
#!/bin/sh
exec '$WORK/flooder' "flooding output line"
EOF
# Ignored signals stay ignored across exec: only SIGKILL ends this one.
cat > "$WORK/stubborn-shell" <<EOF
#!/bin/sh
trap '' INT TERM
echo "stubborn interpreter running"
exec '$WORK/napper' 600
EOF
chmod +x "$WORK/sleeping-shell" "$WORK/flooding-shell" "$WORK/stubborn-shell"
leftovers() { pgrep -f "$WORK/napper|$WORK/flooder" || true; }

# Starts the program with COMSPEC ("" for the bundled interpreter) and
# chooses drive A; start_labeling_with also presses S and C.
start_with() {
  e2e_stop
  printf '\x0b\x0000000000001' > "$WORK/LASTVOL.NUM"
  if [[ -n $1 ]]; then e2e_start "env COMSPEC='$1' $VOLSTAMP"; else e2e_start "$VOLSTAMP"; fi
  e2e_wait_for "MAIN MENU" 10
  faults_record_output
  e2e_choose_drive A
}
start_labeling_with() {
  start_with "$1"
  e2e_keys S
  e2e_wait_for "Continuing Label Sequence With 00000000001"
  e2e_keys C
}

# The second Ctrl+C: "*Break*", the exit prompt, a key, status 0.
expect_own_break() {
  [[ -z "$(leftovers)" ]] || fail "$1: left running: $(leftovers)"
  e2e_keys C-c
  e2e_wait_for "*Break*"
  e2e_wait_for "Hit any key to return to system"
  e2e_press_until x e2e_ended
  [[ "$(e2e_status)" == 0 ]] || fail "$1: exit status $(e2e_status)"
  e2e_assert_terminal_restored
}

start_labeling_with "$WORK/sleeping-shell"
e2e_wait_for "interpreter running"
e2e_keys C-c
e2e_wait_for "Continuing Label Sequence With 00000000002" 5
faults_wait_beeps 1
e2e_expect_label "$WORK/A.img" ""
expect_own_break "sleeping interpreter"

# The flood goes on while the key is pressed; the view then finds no report.
start_with "$WORK/flooding-shell"
e2e_keys V
e2e_wait_for "flooding output line"
sleep 0.5
e2e_keys C-c
e2e_wait_for "UNKNOWN ERROR OCCURANCE CHECK SYSTEM" 5
faults_press_until_shows Enter "NO LABEL"
expect_own_break "flooding interpreter"

# SIGINT, 2 s later SIGTERM, 1 s later SIGKILL.
start_labeling_with "$WORK/stubborn-shell"
e2e_wait_for "stubborn interpreter running"
e2e_keys C-c
begin=$SECONDS
e2e_wait_for "Continuing Label Sequence With 00000000002" 10
((SECONDS - begin >= 2)) || fail "stubborn interpreter: ended before its grace"
expect_own_break "stubborn interpreter"

# The bundled interpreter and LABEL.COM: Ctrl+C at the question is Abort.
VOLSTAMP_DRIVE_A="$WORK/P.img"
start_labeling_with ""
e2e_wait_for "Abort, Retry, Fail?"
e2e_keys C-c
e2e_wait_for "Continuing Label Sequence With 00000000002" 5
faults_wait_output "^C"
e2e_expect_label "$WORK/P.img" ""
expect_own_break "LABEL.COM's question"
echo "break key while a command runs: ok"
