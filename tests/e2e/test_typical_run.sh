#!/usr/bin/env bash
# The typical run: drive A, "S", three disks (the drive's link re-pointed to
# the next blank image between presses), "R", "Q", "S". A second run takes
# the stored number up with "G" and continues with it.
source "$(dirname "$0")/lib.sh" "$1"

for n in 1 2 3 4; do e2e_image "disk$n.img"; done
ln -s disk1.img "$WORK/drive-a"
VOLSTAMP_DRIVE_A="$WORK/drive-a"
e2e_start_at_menu

e2e_choose_drive A
e2e_keys S
e2e_wait_for "Continuing Label Sequence With 00000000001"
e2e_expect_at 5 21 "START NEW LABEL SEQUENCE AT 00000000001"
for n in 1 2 3; do
  e2e_keys C
  e2e_wait_for "Continuing Label Sequence With 0000000000$((n + 1))"
  ln -sfn "disk$((n + 1)).img" "$WORK/drive-a"
done
e2e_keys R
e2e_wait_for "MAIN MENU"
e2e_expect_at 18 18 "[C] Continue Labeling At Number 00000000004"
e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys S
e2e_wait_for "Northfield Office Systems Group"
[[ "$(e2e_status)" == 0 ]] || fail "exit status"

for n in 1 2 3; do
  e2e_expect_label "$WORK/disk$n.img" "0000000000$n"
  e2e_expect_clean "$WORK/disk$n.img"
done
e2e_expect_label "$WORK/disk4.img" ""
[[ "$(od -An -tx1 "$WORK/LASTVOL.NUM" | tr -d ' \n')" == "0b003030303030303030303034" ]] ||
  fail "LASTVOL.NUM: $(od -An -tx1 "$WORK/LASTVOL.NUM")"

# Second run: "G" offers the stored number, "C" continues with it.
e2e_stop
e2e_start_at_menu
e2e_keys G
e2e_wait_for "Do You Want To Continue Labeling With This Number?"
e2e_expect_at 15 34 "00000000004"
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000004"
# No drive chosen yet in this run: "C" asks for one, then the same label
# is offered again and the next "C" writes it (the link now names disk4).
e2e_keys C
e2e_wait_for "Press Key Indicating Drive Choice [A] [B]"
e2e_keys A
e2e_wait_for "Continuing Label Sequence With 00000000004"
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000005"
e2e_expect_label "$WORK/disk4.img" 00000000004
e2e_expect_clean "$WORK/disk4.img"
e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys Q
e2e_wait_for "Northfield Office Systems Group"
[[ "$(e2e_status)" == 0 ]] || fail "exit status"
echo "typical run: ok"
