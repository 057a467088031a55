#!/usr/bin/env bash
# The position is saved with the number: C C C on a folder of five images,
# then S in the quit dialog writes LASTVOL.NUM (00000000004) and LASTVOL.POS
# (the fourth image, the one after the last labeled). At the next start the
# drive holds the fourth image, so G and C write the stored number onto it.
# Q keeps both as they were; a LASTVOL.NUM that no longer goes with the
# position starts at the first image.
source "$(dirname "$0")/stack_lib.sh" "$1"

e2e_stack stack disk1.img disk2.img disk3.img disk4.img disk5.img
printf '\x0b\x0000000000001' > "$WORK/LASTVOL.NUM"
e2e_start "$VOLSTAMP" -a "$WORK/stack"
e2e_wait_for "MAIN MENU" 10
e2e_choose_drive A
e2e_keys S
for n in 1 2 3; do
  e2e_wait_for "Continuing Label Sequence With 0000000000$n"
  e2e_keys C
done
e2e_wait_for "Continuing Label Sequence With 00000000004"
e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys S
e2e_wait_for "Northfield Office Systems Group"
[[ "$(e2e_status)" == 0 ]] || fail "exit status"
[[ "$(e2e_stored_number)" == '\v\000000000004' ]] || fail "LASTVOL.NUM: $(e2e_stored_number)"
grep -qx "number 00000000004" "$WORK/LASTVOL.POS" || fail "LASTVOL.POS: $(cat "$WORK/LASTVOL.POS")"
e2e_stop

# The next start: G, then C, labels the fourth image with the stored number.
e2e_start "$VOLSTAMP" -a "$WORK/stack"
e2e_wait_for "MAIN MENU" 10
e2e_wait_title "volstamp: A: disk4.img (4 of 5)"
e2e_choose_drive A
e2e_keys G
e2e_wait_for "Do You Want To Continue Labeling With This Number?"
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000004"
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000005"
e2e_wait_title "volstamp: A: disk5.img (5 of 5)"
e2e_expect_labels stack disk3.img 00000000003 disk4.img 00000000004 disk5.img ""
cp "$WORK/LASTVOL.POS" "$WORK/saved.pos"
e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys Q
e2e_wait_for "Northfield Office Systems Group"
cmp -s "$WORK/LASTVOL.POS" "$WORK/saved.pos" || fail "Q changed LASTVOL.POS"
[[ "$(e2e_stored_number)" == '\v\000000000004' ]] || fail "Q changed LASTVOL.NUM: $(e2e_stored_number)"
e2e_stop

# LASTVOL.NUM put back by hand: the position is another number's.
printf '\x0b\x0000000000009' > "$WORK/LASTVOL.NUM"
e2e_start "$VOLSTAMP" --drives -a "$WORK/stack"
e2e_wait_for "in the drive: disk1.img, 1 of 5"
echo "stack resume: ok"
