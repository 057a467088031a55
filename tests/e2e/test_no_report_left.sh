#!/usr/bin/env bash
# The disk view's TEMPOR.FIL is removed on every way out, not only by the
# view's own delete: ended by SIGTERM during VOL's question about a missing
# image, and by the break that ends piped input (Ctrl+S, then the end of
# input) right after VOL wrote the report. The folder then holds what it
# held before.
source "$(dirname "$0")/lib.sh" "$1"

# Names in $WORK, without the harness's own files.
folder() { (cd "$WORK" && find . -mindepth 1 ! -name '.status' ! -name '.stty' | sort); }

# (a) SIGTERM while VOL asks about a missing image.
export VOLSTAMP_DRIVE_A="$WORK/missing.img"
printf '\x0b\x0000000000001' > "$WORK/LASTVOL.NUM"
before=$(folder)
e2e_start_at_menu
e2e_choose_drive A
e2e_keys V
e2e_wait_for "Please Insert Disk And Press Enter"
e2e_press_until Enter e2e_shows "Abort, Retry, Fail?"
kill -TERM "$(e2e_pid)"
[[ "$(e2e_status)" == 143 ]] || fail "SIGTERM: exit status $(e2e_status)"
e2e_assert_terminal_restored
[[ "$(folder)" == "$before" ]] || fail "SIGTERM during VOL's question left: $(diff <(echo "$before") <(folder))"
e2e_stop

# (b) Piped input: drive A, the view, then Ctrl+S and the end of input.
rm "$WORK/LASTVOL.NUM"
e2e_image A.img 00000000007
echo hello > "$WORK/readme"
mcopy -i "$WORK/A.img" "$WORK/readme" ::README
rm "$WORK/readme"
export VOLSTAMP_DRIVE_A="$WORK/A.img"
printf "printf 'xxdav\\\\023' | '%s'\n" "$VOLSTAMP" > "$WORK/piped.sh"
before=$(folder)
e2e_start "sh '$WORK/piped.sh'"
[[ "$(e2e_status)" == 0 ]] || fail "piped input: exit status $(e2e_status)"
e2e_shows "*Break*" || fail "piped input did not end on the break path"
e2e_shows "README" || fail "the view did not list the disk"
[[ "$(folder)" == "$( (echo "$before"; echo ./LASTVOL.NUM) | sort)" ]] ||
  fail "piped input with a pause left: $(diff <(echo "$before") <(folder))"
echo "no report left behind: ok"
