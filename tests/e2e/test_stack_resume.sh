#!/usr/bin/env bash
# At start a stack drive holds the first image, in order, that is not
# already labeled: the disks and the record decide, not a saved position.
# Two folders on one counter: X's first two images labeled in the screens,
# then Y's in a batch; back at X the drive holds x3, and G then C write the
# stored number onto it, not over x1. An image taken away, one added in
# front, the folder renamed: the start still finds the first unlabeled one
# (--drives shows what a start puts in). C onto a disk labeled already is
# written as asked, and the record says what it went over. A record that
# cannot be read stops the start.
source "$(dirname "$0")/stack_lib.sh" "$1"

e2e_stack x x1.img x2.img x3.img x4.img
e2e_stack y y1.img y2.img
printf '\x0b\x0000000000001' > "$WORK/LASTVOL.NUM"
e2e_start "$VOLSTAMP" -a "$WORK/x"
e2e_wait_for "MAIN MENU" 10
e2e_wait_title "volstamp: A: x1.img (1 of 4)"
e2e_choose_drive A
e2e_keys S
for n in 1 2; do
  e2e_wait_for "Continuing Label Sequence With 0000000000$n"
  e2e_keys C
done
e2e_wait_for "Continuing Label Sequence With 00000000003"
e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys S
e2e_wait_for "Northfield Office Systems Group"
e2e_stop
[[ ! -e "$WORK/LASTVOL.POS" ]] || fail "a position file was saved"

(cd "$WORK" && "$VOLSTAMP" --batch -a "$WORK/y" >"$WORK/out" 2>&1) || fail "batch on y: $(cat "$WORK/out")"
e2e_expect_labels y y1.img 00000000003 y2.img 00000000004

e2e_start "$VOLSTAMP" -a "$WORK/x"
e2e_wait_for "MAIN MENU" 10
e2e_wait_title "volstamp: A: x3.img (3 of 4)"
e2e_choose_drive A
e2e_keys G
e2e_wait_for "Do You Want To Continue Labeling With This Number?"
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000005"
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000006"
e2e_wait_title "volstamp: A: x4.img (4 of 4)"
e2e_expect_labels x x1.img 00000000001 x2.img 00000000002 x3.img 00000000005 x4.img ""
# Shift+F4 puts x3 back; C writes over its label, as asked, and the record
# says over what (LABEL.COM's line saying it is gone with the next label).
e2e_keys S-F4
e2e_wait_title "volstamp: A: x3.img (3 of 4)"
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000007"
e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys S
e2e_wait_for "Northfield Office Systems Group"
e2e_stop
e2e_expect_labels x x3.img 00000000006
grep -q '"00000000005","00000000006","ok (over 00000000005 labeled ' "$WORK/VOLSTAMP.CSV" ||
  fail "the record does not say what was written over: $(tail -1 "$WORK/VOLSTAMP.CSV")"

starts_with() {
  e2e_start "$VOLSTAMP" --drives -a "$1"
  e2e_wait_for "$2"
  e2e_stop
}
starts_with "$WORK/x" "in the drive: x4.img, 4 of 4"
rm "$WORK/x/x4.img"
starts_with "$WORK/x" "in the drive: nothing, all 3 done"
e2e_stack x x0.img
starts_with "$WORK/x" "in the drive: x0.img, 1 of 4"
mv "$WORK/x" "$WORK/renamed"
mlabel -i "$WORK/renamed/x0.img" ::00000000007 || fail "mlabel"
starts_with "$WORK/renamed" "in the drive: x0.img, 1 of 4"  # labeled by another program: not in the record
# A record that cannot be read (here a folder) would leave the labeled
# images unknown: neither the screens nor --drives start on the stack.
e2e_start VOLSTAMP_RECORD="$WORK/renamed" "$VOLSTAMP" -a "$WORK/renamed"
[[ "$(e2e_status)" == 1 ]] || fail "exit status with a record that cannot be read"
e2e_screen | tr -d '\n' | grep -q "without the record of labels written the images of a stack labeled already cannot be told" ||
  fail "no message with a record that cannot be read: $(e2e_screen)"
e2e_stop
status=0
(cd "$WORK" && VOLSTAMP_RECORD="$WORK/renamed" "$VOLSTAMP" --drives -a "$WORK/renamed" >"$WORK/out" 2>&1) || status=$?
[[ $status == 1 ]] && grep -q "set VOLSTAMP_RECORD= to start without that memory" "$WORK/out" ||
  fail "--drives with a record that cannot be read: status $status, $(cat "$WORK/out")"
echo "stack resume: ok"
