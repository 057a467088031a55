#!/usr/bin/env bash
# The drive's image taken away between two labels: LABEL.COM says that the
# image does not exist, then asks "Not ready writing drive A" / "Abort,
# Retry, Fail?"; with the image back, "R" writes the label. The disk view of
# a missing image shows the "Please Insert Disk" prompt, then the
# interpreter's VOL asks too; "F" leaves "NO LABEL".
source "$(dirname "$0")/faults_lib.sh" "$1"

e2e_image A.img
VOLSTAMP_DRIVE_A="$WORK/A.img"
e2e_start_at_menu
faults_record_output

e2e_choose_drive A
e2e_keys S
e2e_wait_for "Continuing Label Sequence With 00000000001"
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000002"
e2e_expect_label "$WORK/A.img" 00000000001
faults_wait_beeps 1

# The disk is out of the drive.
mv "$WORK/A.img" "$WORK/A.out"
cp "$WORK/A.out" "$WORK/A.before"
e2e_keys C
e2e_wait_for "Abort, Retry, Fail?"
e2e_expect_at 14 1 "VOLSTAMP_DRIVE_A names $WORK/A.img,"
e2e_expect_at 15 1 "which does not exist"
e2e_expect_at 16 1 "Not ready writing drive A"
e2e_expect_at 17 1 "Abort, Retry, Fail?"
e2e_expect_at 13 20 "Continuing Label Sequence With 00000000002"
[[ ! -e "$WORK/A.img" ]] || fail "an image was made where the drive was empty"
# A retry with the drive still empty asks again, in the same rows.
e2e_keys R
for ((i = 0; i < 100; i++)); do e2e_shows "Abort, Retry, Fail?R" || break; sleep 0.05; done
e2e_shows "Abort, Retry, Fail?R" && fail "the first question stayed"
e2e_expect_at 14 1 "VOLSTAMP_DRIVE_A names $WORK/A.img,"
e2e_expect_at 16 1 "Not ready writing drive A"
e2e_expect_at 17 1 "Abort, Retry, Fail?"
e2e_expect_at 21 24 "[C] Continue Action"
cmp -s "$WORK/A.out" "$WORK/A.before" || fail "the removed image changed"

# The disk is back: "R" writes the label, the beep follows, the next number.
mv "$WORK/A.out" "$WORK/A.img"
e2e_keys R
e2e_wait_for "Continuing Label Sequence With 00000000003"
faults_wait_beeps 2
e2e_shows "Abort, Retry, Fail?" && fail "the question stayed on the screen"
e2e_expect_label "$WORK/A.img" 00000000002
e2e_expect_clean "$WORK/A.img"

# The disk view with the drive empty.
mv "$WORK/A.img" "$WORK/A.out"
e2e_keys R
e2e_wait_for "MAIN MENU"
e2e_keys V
e2e_wait_for "Please Insert Disk And Press Enter"
faults_expect_prompt "$PROMPT_INSERT_DISK"
e2e_expect_at 5 30 "VIEW LABELS AND FILES"
# After the prompt, VOL runs all the same and asks in rows 17 and 18, the
# cause in DOS's message row; the view's keys stay.
faults_press_until_shows Enter "A.img, which does not exist"
e2e_expect_at 17 1 "VOLSTAMP_DRIVE_A names $WORK/A.img, which does not exist"
e2e_expect_at 18 1 "Abort, Retry, Fail?"
e2e_expect_at 19 24 "[S] Select Another Drive"
faults_expect_prompt_blanked 54
e2e_keys F
e2e_wait_for "NO LABEL"
e2e_expect_at 18 35 ">  NO LABEL <"
[[ ! -e "$WORK/TEMPOR.FIL" ]] || fail "TEMPOR.FIL left behind"
[[ ! -e "$WORK/A.img" ]] || fail "an image was made where the drive was empty"

# The disk back in the drive and "V": the label written before (a disk
# without files lists "A:\" and then fails with the unknown-error prompt).
mv "$WORK/A.out" "$WORK/A.img"
e2e_keys V
e2e_wait_for "UNKNOWN ERROR OCCURANCE"
e2e_expect_at 7 1 'A:\'
faults_press_until_shows Enter ">00000000002<"
e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys Q
faults_expect_farewell
e2e_expect_clean "$WORK/A.img"
[[ "$(faults_hex "$WORK/LASTVOL.NUM")" == "$(faults_record_hex 00000000001)" ]] || fail "LASTVOL.NUM changed"
echo "drive removed between labels: ok"
