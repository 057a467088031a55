#!/usr/bin/env bash
# The program runs in an 80x24 terminal, the size most terminal windows
# open at, and shows there rows 1 to 24 exactly as in 80x25: the same run
# is made in both, and every screen on the way is compared row for row.
source "$(dirname "$0")/lib.sh" "$1"

# The screen into file $1 once it has stopped changing.
settled_screen() {
  local i
  e2e_screen > "$1"
  for ((i = 0; i < 40; i++)); do
    sleep 0.1
    e2e_screen > "$1.now"
    cmp -s "$1" "$1.now" && break
    mv "$1.now" "$1"
  done
  rm -f "$1.now"
}

# One run in a terminal of $1 rows; each screen waited for by a text of it
# is kept as $WORK/rows$1.N.
run_in() {
  local rows=$1 n=0
  shot() {
    e2e_wait_for "$1"
    settled_screen "$WORK/screen"
    [[ $(wc -l < "$WORK/screen") == "$rows" ]] || fail "capture $n at $rows rows has $(wc -l < "$WORK/screen") rows"
    head -n 24 "$WORK/screen" > "$WORK/rows$rows.$n"
    n=$((n + 1))
  }
  rm -f "$WORK/LASTVOL.NUM" "$WORK/VOLSTAMP.CSV" "$WORK/disk.img" "$WORK/locked.img"
  e2e_image disk.img
  e2e_image locked.img
  echo note > "$WORK/README"
  mcopy -i "$WORK/disk.img" "$WORK/README" ::README || fail "mcopy"
  mcopy -i "$WORK/locked.img" "$WORK/README" ::README || fail "mcopy"
  chmod 0444 "$WORK/locked.img"
  VOLSTAMP_DRIVE_A="$WORK/disk.img" VOLSTAMP_DRIVE_B="$WORK/locked.img" E2E_ROWS=$rows e2e_start "$VOLSTAMP"
  shot "Northfield Office Systems Group"           # introduction, first run
  e2e_press_until x e2e_shows "Zero Doc"
  shot "Zero Doc"                                   # first-run information
  e2e_press_until x e2e_shows "MAIN MENU"
  shot "MAIN MENU"
  e2e_keys D
  shot "Press Key Indicating Drive Choice"
  e2e_keys A
  e2e_wait_for "MAIN MENU"
  e2e_keys S
  shot "Continuing Label Sequence With 00000000001"
  e2e_keys C
  shot "Continuing Label Sequence With 00000000002"  # LABEL.COM's rows
  e2e_keys R
  e2e_wait_for "MAIN MENU"
  e2e_keys V
  shot ">00000000001<"                              # the disk view
  e2e_keys S
  shot "Please Enter Letter Indicating Drive To View"
  e2e_keys B
  shot ">  NO LABEL <"
  e2e_keys C
  shot "Continuing Label Sequence With 00000000001"
  e2e_keys C
  shot "Abort, Retry, Fail?"                        # LABEL.COM asks
  e2e_keys F
  shot "Continuing Label Sequence With 00000000002"
  e2e_keys R
  e2e_wait_for "MAIN MENU"
  e2e_keys E 4 2
  shot ">42"
  e2e_keys R
  e2e_wait_for "MAIN MENU"
  e2e_keys G
  shot "Do You Want To Continue Labeling With This Number?"
  e2e_keys Q
  shot "TERMINATE PROGRAM ?"
  e2e_keys S
  shot "Tidy Desk Tools"
  [[ "$(e2e_status)" == 0 ]] || fail "exit status at $rows rows"
  e2e_stop
  chmod 0644 "$WORK/locked.img"
  SHOTS=$n
}

run_in 25
shots25=$SHOTS
run_in 24
[[ $SHOTS == "$shots25" ]] || fail "$SHOTS screens at 24 rows, $shots25 at 25"
for ((i = 0; i < SHOTS; i++)); do
  diff "$WORK/rows25.$i" "$WORK/rows24.$i" >&2 || fail "screen $i differs between 80x24 and 80x25"
done
grep -q "STEPWISE FLOPPY VOLUME NAME STAMP" "$WORK/rows24.3" || fail "no title on the main menu"
echo "terminal of 24 rows: ok ($SHOTS screens)"
