#!/usr/bin/env bash
# The image in each stack drive is always in sight: in the pane's title,
# and on row 26 of a 26-row pane, while rows 1 to 25 are exactly those of a
# 25-row pane. A file name's control bytes never reach the terminal, and
# the user's title is back after the program.
source "$(dirname "$0")/stack_lib.sh" "$1"

evil=$'a-evil\e]2;pwned\a.img'
e2e_stack stack "$evil" disk2.img disk3.img
e2e_stack other b1.img b2.img
cp -r "$WORK/stack" "$WORK/stack25"
printf '\x0b\x0000000000001' > "$WORK/LASTVOL.NUM"

# The same keys in a 26-row and a 25-row pane.
run_in() {
  local rows=$1 folder=$2
  E2E_ROWS=$rows e2e_start "$VOLSTAMP" -a "$WORK/$folder" -b "$WORK/other"
  e2e_wait_for "MAIN MENU" 10
  if ((rows == 26)); then
    # The hostile name's ESC and BEL are question marks: the title is not
    # "pwned", and the status line is one line.
    e2e_wait_title "volstamp: A: a-evil?]2;pwned?.img (1 of 3)   B: b1.img (1 of 2)"
    e2e_expect_at 26 1 "A: a-evil?]2;pwned?.img (1 of 3)   B: b1.img (1 of 2)"
  fi
  e2e_choose_drive A
  e2e_keys S
  e2e_wait_for "Continuing Label Sequence With 00000000001"
  e2e_keys C
  e2e_wait_for "Continuing Label Sequence With 00000000002"
}

E2E_ROWS=26 e2e_start true
initial_title=$(e2e_title)
e2e_stop

run_in 26 stack
status="A: disk2.img (2 of 3)   B: b1.img (1 of 2)"
e2e_wait_title "volstamp: $status"
e2e_expect_at 26 1 "$status"
screen26=$(e2e_screen | head -25)
# Drive A is chosen: F4 moves A, and both lines follow.
e2e_keys F4
e2e_wait_title "volstamp: A: disk3.img (3 of 3)   B: b1.img (1 of 2)"
e2e_expect_at 26 1 "A: disk3.img (3 of 3)   B: b1.img (1 of 2)"
[[ "$(e2e_screen | head -25)" == "$screen26" ]] || fail "F4 changed the 80x25 cells"
e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys Q
e2e_wait_for "Northfield Office Systems Group"
[[ "$(e2e_status)" == 0 ]] || fail "exit status"
[[ "$(e2e_row 26)" != *"b1.img"* ]] || fail "the status line stayed after the end: $(e2e_row 26)"
[[ "$(e2e_title)" == "$initial_title" ]] || fail "title after the end: '$(e2e_title)', before: '$initial_title'"
e2e_stop

run_in 25 stack25
[[ "$(e2e_screen | head -25)" == "$screen26" ]] ||
  fail "rows 1-25 differ from a 25-row pane: $(diff <(echo "$screen26") <(e2e_screen | head -25))"
e2e_stop

echo "stack status line: ok"
