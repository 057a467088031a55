#!/usr/bin/env bash
# F4 and Shift+F4 act in the order typed: "C F4" sent in one go labels the
# image in the drive and then skips one, never the other way round; and in
# drive selection they act on the drive chosen before (B), not on A.
source "$(dirname "$0")/stack_lib.sh" "$1"

e2e_stack a a1.img a2.img a3.img a4.img
e2e_stack b b1.img b2.img b3.img b4.img
printf '\x0b\x0000000000001' > "$WORK/LASTVOL.NUM"
e2e_start "$VOLSTAMP" -a "$WORK/a" -b "$WORK/b"
e2e_wait_for "MAIN MENU" 10
e2e_wait_title "volstamp: A: a1.img (1 of 4)   B: b1.img (1 of 4)"
e2e_choose_drive B
e2e_keys S
e2e_wait_for "Continuing Label Sequence With 00000000001"
e2e_keys C F4
e2e_wait_for "Continuing Label Sequence With 00000000002"
e2e_wait_title "volstamp: A: a1.img (1 of 4)   B: b3.img (3 of 4)"
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000003"
e2e_wait_title "volstamp: A: a1.img (1 of 4)   B: b4.img (4 of 4)"
e2e_expect_labels b b1.img 00000000001 b2.img "" b3.img 00000000002

# Drive selection, B chosen: Shift+F4 moves B back, A stays.
e2e_keys R
e2e_wait_for "MAIN MENU"
e2e_keys D
e2e_wait_for "Press Key Indicating Drive Choice"
e2e_keys S-F4
e2e_wait_title "volstamp: A: a1.img (1 of 4)   B: b3.img (3 of 4)"
e2e_keys B
e2e_wait_for "MAIN MENU"
e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys Q
e2e_wait_for "Northfield Office Systems Group"
[[ "$(e2e_status)" == 0 ]] || fail "exit status"
e2e_expect_labels a a1.img ""
echo "stack key order: ok"
