#!/usr/bin/env bash
# No drive configured: no -a, no VOLSTAMP_DRIVE_A, and a machine without
# floppy drives (VOLSTAMP_SYSTEM_ROOT names an empty one, so that no floppy
# drive of this machine counts). D A S C: LABEL.COM names the cause, says
# "Invalid drive specification" and holds it until a key, all in the
# command's rows; then the labeling goes on.
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/machine_lib.sh"

if [[ -e /dev/fd0 ]]; then
  e2e_skip "this machine has a /dev/fd0, which drive A would then be"
fi
machine_root "$WORK/machine"
printf '\x0b\x00%s' 00000000001 > "$WORK/LASTVOL.NUM"
e2e_start "env -u VOLSTAMP_DRIVE_A -u VOLSTAMP_DRIVE_B VOLSTAMP_SYSTEM_ROOT='$MACHINE' '$VOLSTAMP'"
e2e_wait_for "MAIN MENU"

e2e_choose_drive A
e2e_keys S
e2e_wait_for "Continuing Label Sequence With 00000000001"
e2e_keys C
e2e_wait_for "Press any key to continue . . ."
e2e_expect_at 14 1 "Drive A: /dev/fd0 does not exist;"
e2e_expect_at 15 1 "set VOLSTAMP_DRIVE_A or run volstamp --drives"
e2e_expect_at 16 1 "Invalid drive specification"
e2e_expect_at 17 1 "Press any key to continue . . ."
e2e_expect_at 13 20 "Continuing Label Sequence With 00000000001"
e2e_expect_at 21 24 "[C] Continue Action"
e2e_keys Enter
e2e_wait_for "Continuing Label Sequence With 00000000002"
# The program blanks columns 1 to 61 of rows 14 to 19 for the next label:
# LABEL.COM's lines keep to them, so nothing of them is left.
for row in 14 15 16 17; do
  [[ -z "$(e2e_row $row | tr -d ' ')" ]] || fail "row $row kept: $(e2e_row $row)"
done

e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys Q
e2e_wait_for "Northfield Office Systems Group"
[[ "$(e2e_status)" == 0 ]] || fail "exit status"
echo "no drive configured: ok"
