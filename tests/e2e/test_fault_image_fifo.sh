#!/usr/bin/env bash
# Drive A's image replaced by a FIFO after the program started (between
# any check of it and the open): nothing waits on it. The disk view shows
# its prompt, VOL names the FIFO as no image, the label stays NO LABEL, and
# the keys still act: Ctrl+C ends the program (*Break*, status 0). SIGTERM
# in the view ends it with 143. LABEL.COM refuses the FIFO as no image. The
# terminal is restored every time and no command is left waiting.
source "$(dirname "$0")/faults_lib.sh" "$1"

VOLSTAMP_DRIVE_A="$WORK/A.img"
# The program's children: a command still running (never one of a test
# beside this one).
waiting_commands() { pgrep -P "$(e2e_pid)" || true; }

# The program at its main menu with drive A chosen, the image then a FIFO.
start_then_swap() {
  e2e_stop
  rm -f "$WORK/A.img"
  e2e_image A.img
  e2e_start_at_menu
  e2e_choose_drive A
  rm "$WORK/A.img" && mkfifo "$WORK/A.img"
}

view_of_the_fifo() {
  e2e_keys V
  e2e_wait_for "VIEW LABELS AND FILES"
  e2e_press_until Enter e2e_shows "NO LABEL"
  e2e_wait_for "not an image or a block device" 5
  [[ -z "$(waiting_commands)" ]] || fail "left waiting: $(waiting_commands)"
}

start_then_swap
view_of_the_fifo
e2e_keys V
e2e_press_until Enter e2e_shows "NO LABEL"
e2e_keys C-c
e2e_wait_for "*Break*"
e2e_press_until x e2e_ended
[[ "$(e2e_status)" == 0 ]] || fail "break key: status $(e2e_status)"
e2e_assert_terminal_restored
echo "disk view of a FIFO: the prompt, NO LABEL, the break key ends it"

start_then_swap
view_of_the_fifo
kill -TERM "$(e2e_pid)"
[[ "$(e2e_status)" == 143 ]] || fail "SIGTERM: status $(e2e_status)"
e2e_assert_terminal_restored
echo "disk view of a FIFO: SIGTERM ends it"

start_then_swap
e2e_keys S
e2e_wait_for "Continuing Label Sequence With 00000000001"
e2e_keys C
e2e_wait_for "not an image or a block device" 10
e2e_press_until x e2e_shows "Continuing Label Sequence With 00000000002"
[[ -z "$(waiting_commands)" ]] || fail "LABEL.COM left waiting: $(waiting_commands)"
e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys Q
faults_expect_farewell
e2e_assert_terminal_restored
[[ -p "$WORK/A.img" ]] || fail "the FIFO was replaced"
echo "labeling onto a FIFO: refused as no image, nothing waits"
echo "an image replaced by a FIFO: ok"
