#!/usr/bin/env bash
# The command interpreter killed while it runs (alone, and with a program it
# started still holding the terminal): the program beeps, shows the next
# label and still takes keys; nothing is left running. COMSPEC naming a
# program that is no interpreter (/bin/true), and a data file without an
# execute bit (the unknown-error prompt): no label is written either way.
source "$(dirname "$0")/faults_lib.sh" "$1"

e2e_image A.img
VOLSTAMP_DRIVE_A="$WORK/A.img"
printf '\x0b\x0000000000001' > "$WORK/LASTVOL.NUM"
# A copy of sleep under a name of this test's own, to find what is left.
cp "$(command -v sleep)" "$WORK/napper"
cat > "$WORK/hanging-shell" <<EOF
#!/bin/sh
echo "interpreter running"
exec '$WORK/napper' 600
EOF
cat > "$WORK/leaving-shell" <<EOF
#!/bin/sh
'$WORK/napper' 600 &
echo "interpreter left a program"
wait
EOF
chmod +x "$WORK/hanging-shell" "$WORK/leaving-shell"
printf 'not a program\r\n' > "$WORK/data-file"
chmod a-x "$WORK/data-file"

leftovers() { pgrep -f "$WORK/napper" || true; }

# Starts the program with COMSPEC, chooses drive A and starts labeling.
start_labeling_with() {
  e2e_stop
  e2e_start "env COMSPEC='$1' $VOLSTAMP"
  e2e_wait_for "MAIN MENU" 10
  faults_record_output
  e2e_choose_drive A
  e2e_keys S
  e2e_wait_for "Continuing Label Sequence With 00000000001"
}

quit_without_saving() {
  e2e_keys Q
  e2e_wait_for "TERMINATE PROGRAM ?"
  e2e_keys Q
  faults_expect_farewell
  e2e_assert_terminal_restored
}

# The interpreter's pid, a child of the program.
interpreter_pid() {
  local pid i
  for ((i = 0; i < 100; i++)); do
    pid=$(pgrep -P "$(e2e_pid)" | head -1) && [[ -n $pid ]] && { echo "$pid"; return 0; }
    sleep 0.05
  done
  fail "no interpreter running"
}

for shell in hanging-shell leaving-shell; do
  start_labeling_with "$WORK/$shell"
  e2e_keys C
  case $shell in
    hanging-shell) e2e_wait_for "interpreter running" ;;
    leaving-shell) e2e_wait_for "interpreter left a program" ;;
  esac
  kill -KILL "$(interpreter_pid)"
  e2e_wait_for "Continuing Label Sequence With 00000000002"
  faults_wait_beeps 1
  [[ -z "$(leftovers)" ]] || fail "$shell: left running: $(leftovers)"
  # Twice, so the second run shows nothing of the first is in the way.
  e2e_keys C
  e2e_wait_for "interpreter"
  kill -KILL "$(interpreter_pid)"
  e2e_wait_for "Continuing Label Sequence With 00000000003"
  faults_wait_beeps 2
  quit_without_saving
  [[ -z "$(leftovers)" ]] || fail "$shell: left running: $(leftovers)"
  e2e_expect_label "$WORK/A.img" ""
done

# /bin/true takes the command line and does nothing with it.
start_labeling_with /bin/true
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000002"
faults_wait_beeps 1
e2e_expect_label "$WORK/A.img" ""
quit_without_saving

# A data file cannot be started: "Illegal function call", the prompt for any
# other number; after it the beep and the next label, as after any step.
start_labeling_with "$WORK/data-file"
e2e_keys C
e2e_wait_for "UNKNOWN ERROR OCCURANCE CHECK SYSTEM"
faults_expect_prompt "$PROMPT_UNKNOWN"
faults_press_until_shows Enter "Continuing Label Sequence With 00000000002"
faults_wait_beeps 1
e2e_expect_label "$WORK/A.img" ""
quit_without_saving
e2e_expect_clean "$WORK/A.img"
[[ "$(faults_hex "$WORK/LASTVOL.NUM")" == "$(faults_record_hex 00000000001)" ]] || fail "LASTVOL.NUM changed"
echo "interpreter faults: ok"
