#!/usr/bin/env bash
# "D" then "B" or "A" chooses the drive that the disk view shows and that
# labels are written to: "B" labels the B image only, then "A" the A image.
source "$(dirname "$0")/lib.sh" "$1"

e2e_image A.img
e2e_image B.img
echo "disk B" > "$WORK/README"
mcopy -i "$WORK/B.img" "$WORK/README" ::README   # a disk without files is an error
VOLSTAMP_DRIVE_A="$WORK/A.img" VOLSTAMP_DRIVE_B="$WORK/B.img"
e2e_start_at_menu

e2e_choose_drive b
e2e_keys V
e2e_wait_for "NO LABEL"
e2e_expect_at 7 1 'B:\'
e2e_expect_at 8 1 'README'
e2e_expect_at 18 35 ">  NO LABEL <"
e2e_keys R
e2e_wait_for "MAIN MENU"
e2e_keys S
e2e_wait_for "Continuing Label Sequence With 00000000001"
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000002"
e2e_expect_label "$WORK/B.img" 00000000001
e2e_expect_label "$WORK/A.img" ""

# Back at the menu, drive A, and "C" continues the sequence on it.
e2e_keys R
e2e_wait_for "MAIN MENU"
e2e_choose_drive A
e2e_expect_at 18 18 "[C] Continue Labeling At Number 00000000002"
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000002"
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000003"
e2e_expect_label "$WORK/A.img" 00000000002
e2e_expect_label "$WORK/B.img" 00000000001
e2e_expect_clean "$WORK/A.img"
e2e_expect_clean "$WORK/B.img"

e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys Q
e2e_wait_for "Northfield Office Systems Group"
[[ "$(e2e_status)" == 0 ]] || fail "exit status"
echo "drive choice: ok"
