#!/usr/bin/env bash
# A write-protected image (its write bits taken away): LABEL.COM names the
# cause, then asks "Abort, Retry, Fail?" on the screen; the image is made
# writable and "R" writes the label.
source "$(dirname "$0")/lib.sh" "$1"

e2e_image A.img
chmod a-w "$WORK/A.img"
VOLSTAMP_DRIVE_A="$WORK/A.img"
e2e_start_at_menu

e2e_choose_drive A
e2e_keys S
e2e_wait_for "Continuing Label Sequence With 00000000001"
e2e_keys C
e2e_wait_for "Abort, Retry, Fail?"
e2e_expect_at 14 1 "$WORK/A.img has no write bits (chmod u+w)"
e2e_expect_at 15 1 "Write protect error writing drive A"
e2e_expect_at 16 1 "Abort, Retry, Fail?"
e2e_expect_label "$WORK/A.img" ""

chmod u+w "$WORK/A.img"
e2e_keys R
e2e_wait_for "Continuing Label Sequence With 00000000002"
e2e_shows "Abort, Retry, Fail?" && fail "the question stayed on the screen"
e2e_expect_label "$WORK/A.img" 00000000001
e2e_expect_clean "$WORK/A.img"
e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys Q
e2e_wait_for "Northfield Office Systems Group"
[[ "$(e2e_status)" == 0 ]] || fail "exit status"
echo "write-protected disk: ok"
