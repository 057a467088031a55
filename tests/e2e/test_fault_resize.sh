#!/usr/bin/env bash
# The terminal made smaller than 80x24 and then big enough again, in the
# labeling loop, while LABEL.COM asks its question and while an error prompt
# waits: a notice while it is small, the whole screen back once it fits, and
# the next key does what it always does.
source "$(dirname "$0")/faults_lib.sh" "$1"

e2e_image A.img
VOLSTAMP_DRIVE_A="$WORK/A.img"
VOLSTAMP_DRIVE_B="$WORK/missing.img"
e2e_start_at_menu

shrink_and_restore() {
  "${TMUX_CMD[@]}" resize-window -t main -x 60 -y 20
  e2e_wait_for "Please enlarge the terminal to 80x24 (now 60x20)"
  e2e_shows "STEPWISE FLOPPY VOLUME NAME STAMP" && fail "the screen was drawn into a small terminal"
  "${TMUX_CMD[@]}" resize-window -t main -x 80 -y 25
  e2e_wait_for "STEPWISE FLOPPY VOLUME NAME STAMP"
  e2e_shows "Please enlarge" && fail "the notice stayed"
  e2e_expect_at 3 24 "STEPWISE FLOPPY VOLUME NAME STAMP"
}

# The labeling loop.
e2e_choose_drive A
e2e_keys S
e2e_wait_for "Continuing Label Sequence With 00000000001"
shrink_and_restore
e2e_expect_at 5 21 "START NEW LABEL SEQUENCE AT 00000000001"
e2e_expect_at 13 20 "Continuing Label Sequence With 00000000001"
e2e_expect_at 23 24 "[Q] Quit To DOS Operating System"
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000002"
e2e_expect_label "$WORK/A.img" 00000000001

# LABEL.COM's question about a write-protected disk.
chmod a-w "$WORK/A.img"
e2e_keys C
e2e_wait_for "Abort, Retry, Fail?"
shrink_and_restore
e2e_expect_at 14 1 "$WORK/A.img has no write bits (chmod u+w)"
e2e_expect_at 15 1 "Write protect error writing drive A"
e2e_expect_at 16 1 "Abort, Retry, Fail?"
chmod u+w "$WORK/A.img"
e2e_keys R
e2e_wait_for "Continuing Label Sequence With 00000000003"
e2e_expect_label "$WORK/A.img" 00000000002
e2e_expect_clean "$WORK/A.img"

# The error prompt's wait: drive B has no disk.
e2e_keys R
e2e_wait_for "MAIN MENU"
e2e_choose_drive B
e2e_keys V
e2e_wait_for "Please Insert Disk And Press Enter"
shrink_and_restore
faults_expect_prompt "$PROMPT_INSERT_DISK"
e2e_expect_at 5 30 "VIEW LABELS AND FILES"
faults_press_until_shows Enter "missing.img, which does not exist"
e2e_keys F
e2e_wait_for ">  NO LABEL <"

e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys Q
faults_expect_farewell
e2e_assert_terminal_restored
echo "terminal resized and back: ok"
