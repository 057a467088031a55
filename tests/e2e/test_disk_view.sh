#!/usr/bin/env bash
# "D", "A", "V": drive A's listing and its label as mtools put them there;
# "C" captures the label, so the first label written is the next number,
# and the disk view reads that label back.
source "$(dirname "$0")/lib.sh" "$1"

e2e_image A.img 00000000041
echo "read me" > "$WORK/README"
echo "@echo off" > "$WORK/AUTOEXEC.BAT"
mcopy -i "$WORK/A.img" "$WORK/README" "$WORK/AUTOEXEC.BAT" ::
mmd -i "$WORK/A.img" ::UTIL
rm "$WORK/README" "$WORK/AUTOEXEC.BAT"
VOLSTAMP_DRIVE_A="$WORK/A.img"
e2e_start_at_menu

e2e_choose_drive A
e2e_keys V
e2e_wait_for ">00000000041<"
e2e_expect_at 5 30 "VIEW LABELS AND FILES"
e2e_expect_at 7 1 'A:\'
e2e_expect_at 8 1 "README            AUTOEXEC.BAT      UTIL        <DIR>"
free=$(mdir -i "$WORK/A.img" :: | sed -n 's/ bytes free//p' | tr -d ' ')
e2e_expect_at 9 1 " $free Bytes free"
e2e_expect_at 18 35 ">00000000041<"
e2e_expect_at 21 24 "[C] Capture Label Number"
[[ ! -e "$WORK/TEMPOR.FIL" ]] || fail "TEMPOR.FIL left behind"

e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000042"
e2e_expect_at 5 21 "START NEW LABEL SEQUENCE AT 00000000041"
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000043"
e2e_expect_label "$WORK/A.img" 00000000042
e2e_expect_clean "$WORK/A.img"
mdir -i "$WORK/A.img" :: | grep -q "UTIL *<DIR>" || fail "the label write lost UTIL"

# The view reads back what LABEL.COM wrote.
e2e_keys R
e2e_wait_for "MAIN MENU"
e2e_keys V
e2e_wait_for ">00000000042<"
e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys Q
e2e_wait_for "Northfield Office Systems Group"
[[ "$(e2e_status)" == 0 ]] || fail "exit status"
echo "disk view and capture: ok"
