#!/usr/bin/env bash
# A LASTVOL.NUM that is a link to another folder's counter (the user's own
# arrangement) is saved in place through the link: "S" of the terminate
# dialog writes the number there, and the link stays a link. A link to a
# file that holds no counter record stays read-only.
source "$(dirname "$0")/lib.sh" "$1"

# Types NUMBER in start number entry, then "Q" and "S" to save it.
save_number() {
  e2e_keys E
  e2e_wait_for "Enter Number As Regular Numbers (123 or 5678)"
  e2e_type "$1"
  e2e_keys C
  e2e_wait_for "Continuing Label Sequence With $1"
  e2e_keys Q
  e2e_wait_for "TERMINATE PROGRAM ?"
  e2e_keys S
}
stored_in() { od -An -c "$1" | tr -d ' \n'; }

mkdir "$WORK/shared"
printf '\x0b\x00%s' 00000000007 > "$WORK/shared/LASTVOL.NUM"
ln -s shared/LASTVOL.NUM "$WORK/LASTVOL.NUM"
e2e_start_at_menu
save_number 00000000042
for ((i = 0; i < 100; i++)); do e2e_ended && break; sleep 0.05; done
[[ "$(e2e_status)" == 0 ]] || fail "exit status"
[[ "$(stored_in "$WORK/shared/LASTVOL.NUM")" == '\v\000000000042' ]] ||
  fail "not saved through the link: $(stored_in "$WORK/shared/LASTVOL.NUM")"
[[ -L "$WORK/LASTVOL.NUM" ]] || fail "the link was replaced"

# A link to 13 bytes that are no counter record (the start takes them as a
# stored number and writes nothing): the save is refused as for a
# read-only file, and the file keeps its bytes.
e2e_stop
rm "$WORK/LASTVOL.NUM"
printf '0000000000042' > "$WORK/shared/NOTES.TXT"
ln -s shared/NOTES.TXT "$WORK/LASTVOL.NUM"
e2e_start_at_menu
save_number 00000000043
e2e_wait_for "Path Or File Not Found"
[[ "$(cat "$WORK/shared/NOTES.TXT")" == 0000000000042 ]] || fail "a file that is no counter was written"
echo "shared counter saved through its link: ok"
