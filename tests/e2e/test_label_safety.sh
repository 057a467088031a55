#!/usr/bin/env bash
# Labels that hold control bytes (escape sequences, CR, LF, backspace, shift
# out) or bytes above 127 (a C1 CSI among them) are shown in the disk view
# as code-page glyphs and never reach the terminal as controls: the rest of
# the view stays as drawn and the cursor stays hidden.
source "$(dirname "$0")/lib.sh" "$1"

echo "plain file" > "$WORK/README"
for d in A B; do
  e2e_image "$d.img" PLACEHOLDER
  mcopy -i "$WORK/$d.img" "$WORK/README" ::README
done
e2e_patch_label "$WORK/A.img" '\x1b[?25h\x1bc\r\n\b'
e2e_patch_label "$WORK/B.img" '\x9b2J\xe9\x80\x07\x0e\x1b[H\xb0'
VOLSTAMP_DRIVE_A="$WORK/A.img" VOLSTAMP_DRIVE_B="$WORK/B.img"

rule=$(printf '_%.0s' {1..80})
expect_view_intact() {
  local row
  for row in 1 2 4 24 25; do [[ -z "$(e2e_row $row)" ]] || fail "row $row is not blank"; done
  e2e_expect_at 3 24 "STEPWISE FLOPPY VOLUME NAME STAMP"
  e2e_expect_at 5 30 "VIEW LABELS AND FILES"
  e2e_expect_at 6 1 "$rule"
  e2e_expect_at 7 1 "$1:\\"
  e2e_expect_at 8 1 "README"
  e2e_expect_at 17 1 "$rule"
  e2e_expect_at 19 24 "[S] Select Another Drive"
  e2e_expect_at 20 24 "[V] View Another Disk"
  e2e_expect_at 21 24 "[C] Capture Label Number"
  e2e_expect_at 22 24 "[R] Return To Main Menu"
  e2e_expect_at 23 24 "[Q] Quit To DOS Operating System"
  [[ "$("${TMUX_CMD[@]}" display-message -p -t main '#{cursor_flag}#{alternate_on}')" == 00 ]] ||
    fail "the cursor was shown or the screen switched"
}

e2e_start_at_menu
e2e_choose_drive A
e2e_keys V
e2e_wait_for ">←[?25h←c♪◙◘<"
e2e_expect_at 18 35 ">←[?25h←c♪◙◘<"
expect_view_intact A

e2e_keys S
e2e_wait_for "Please Enter Letter Indicating Drive To View [A] [B]"
e2e_keys B
e2e_wait_for ">¢2JΘÇ•♫←[H░<"
e2e_expect_at 18 35 ">¢2JΘÇ•♫←[H░<"
expect_view_intact B

e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys Q
e2e_wait_for "Northfield Office Systems Group"
[[ "$(e2e_status)" == 0 ]] || fail "exit status"
echo "labels with control bytes: ok"
