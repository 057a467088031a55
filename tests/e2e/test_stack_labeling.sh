#!/usr/bin/env bash
# Drive A holds a folder of images: every C labels the image in the drive
# and the next one goes in (in natural order: disk10 after disk3); F4 and
# Shift+F4 change the image by hand; after the last image the drive is
# empty, and the next C meets the interpreter's Not ready question. Each
# write tried has its line in the record.
source "$(dirname "$0")/stack_lib.sh" "$1"

e2e_stack stack disk10.img disk2.img disk1.img disk3.img
printf '\x0b\x0000000000001' > "$WORK/LASTVOL.NUM"
e2e_start "$VOLSTAMP" -a "$WORK/stack"
e2e_wait_for "MAIN MENU" 10
e2e_wait_title "volstamp: A: disk1.img (1 of 4)"
e2e_choose_drive A
e2e_keys S
e2e_wait_for "Continuing Label Sequence With 00000000001"
for n in 1 2 3; do
  e2e_keys C
  e2e_wait_for "Continuing Label Sequence With 0000000000$((n + 1))"
done
e2e_wait_title "volstamp: A: disk10.img (4 of 4)"
e2e_expect_labels stack disk1.img 00000000001 disk2.img 00000000002 disk3.img 00000000003 disk10.img ""

# By hand: past the last is empty, back from empty is the last, then one
# more back; F4 forward again, and C labels disk10, not disk3.
e2e_keys F4
e2e_wait_title "volstamp: A: empty (4 of 4 done)"
e2e_keys S-F4
e2e_wait_title "volstamp: A: disk10.img (4 of 4)"
e2e_keys S-F4
e2e_wait_title "volstamp: A: disk3.img (3 of 4)"
e2e_keys F4
e2e_wait_title "volstamp: A: disk10.img (4 of 4)"
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000005"
e2e_wait_title "volstamp: A: empty (4 of 4 done)"
e2e_expect_labels stack disk3.img 00000000003 disk10.img 00000000004

# The drive is empty: LABEL.COM asks; Fail, and the flow goes on.
e2e_keys C
e2e_wait_for "Abort, Retry, Fail?"
e2e_shows "Not ready writing drive A" || fail "no Not ready question"
e2e_keys F
e2e_wait_for "Continuing Label Sequence With 00000000006"
e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys Q
e2e_wait_for "Northfield Office Systems Group"
[[ "$(e2e_status)" == 0 ]] || fail "exit status"
e2e_expect_labels stack disk1.img 00000000001 disk2.img 00000000002 disk3.img 00000000003 disk10.img 00000000004
# LABEL.COM kept the record: one line per write tried, the number the
# empty drive did not get included.
diff <(printf '%s\n' "$WORK/stack/disk1.img 00000000001 ok" "$WORK/stack/disk2.img 00000000002 ok" \
  "$WORK/stack/disk3.img 00000000003 ok" "$WORK/stack/disk10.img 00000000004 ok" \
  "$WORK/stack 00000000005 not ready (no image left in the stack), declined at the question (Fail)") \
  <(tail -n +2 "$WORK/VOLSTAMP.CSV" | awk -F'","' '{ print $3, $6, substr($7, 1, length($7) - 1) }') >&2 ||
  fail "record of the labels written"
echo "stack labeling: ok"
