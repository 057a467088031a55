#!/usr/bin/env bash
# "LASTVOL.NUM" that cannot be written at the save ("Q", "S" after a label):
# on a full file system after the file was removed, on a file system turned
# read-only, the file read-only, and in a read-only current directory. Each time the prompt shows, the program ends
# with the farewell line and status 0, and the file holds the old number or
# the new one, never a mix. The record is written in place, so a full file
# system or a read-only directory does not stop the save of a file that is
# there, and the bytes past the record stay.
source "$(dirname "$0")/faults_lib.sh" "$1"

readonly OLD=00000000007 NEW=00000000002
e2e_image A.img
VOLSTAMP_DRIVE_A="$WORK/A.img"

# Starts the program in DIR, labels one disk (the next number is then NEW)
# and opens the terminate dialog.
label_one_disk_in() {
  e2e_stop
  e2e_start "env -C '$1' $VOLSTAMP"
  case ${2:-menu} in
    menu) e2e_wait_for "MAIN MENU" 10 ;;
    first-run)
      e2e_wait_for "STEPWISE FLOPPY VOLUME NAME STAMP"
      e2e_press_until Space e2e_shows "This application will expect to find the external DOS command"
      e2e_press_until Enter e2e_shows "MAIN MENU"
      ;;
  esac
  e2e_choose_drive A
  e2e_keys S
  e2e_wait_for "Continuing Label Sequence With 00000000001"
  e2e_keys C
  e2e_wait_for "Continuing Label Sequence With $NEW"
  e2e_keys Q
  e2e_wait_for "TERMINATE PROGRAM ?"
}

save_and_expect_prompts() {
  e2e_keys S
  local prompt
  for prompt in "$@"; do
    e2e_wait_for "$(echo "$prompt" | sed 's/^ *//; s/ *$//')"
    faults_expect_prompt "$prompt"
    e2e_press_until Enter faults_hides "$prompt"
  done
  faults_expect_farewell
  e2e_assert_terminal_restored
}

expect_file() {
  local got
  got=$(faults_hex "$1")
  [[ "$got" == "$2" ]] || fail "$1: $got, want $2"
}

# The cases on a small file system of their own.
small_file_system_cases() {
  # (a) The file removed and the file system full: the open creates it empty,
  # the disk takes none of the record ("Disk full").
  printf '\x0b\x00%s' "$OLD" > "$WORK/full/LASTVOL.NUM"
  label_one_disk_in "$WORK/full"
  rm "$WORK/full/LASTVOL.NUM"
  faults_fill "$WORK/full"
  save_and_expect_prompts "$PROMPT_DISK_FULL"
  expect_file "$WORK/full/LASTVOL.NUM" ""
  e2e_expect_label "$WORK/A.img" 00000000001

  # The file there and the file system full: written in place, no prompt.
  rm "$WORK/full/LASTVOL.NUM" "$WORK/full/.filler"
  printf '\x0b\x00%s' "$OLD" > "$WORK/full/LASTVOL.NUM"
  label_one_disk_in "$WORK/full"
  faults_fill "$WORK/full"
  save_and_expect_prompts
  expect_file "$WORK/full/LASTVOL.NUM" "$(faults_record_hex "$NEW")"

  # The file system turned read-only under the program: a write-protected
  # disk ("Permission denied").
  rm "$WORK/full/.filler"
  printf '\x0b\x00%s' "$OLD" > "$WORK/full/LASTVOL.NUM"
  label_one_disk_in "$WORK/full"
  mount -o remount,ro "$WORK/full" || fail "remount read-only"
  save_and_expect_prompts "$PROMPT_NOT_PERMITTED"
  expect_file "$WORK/full/LASTVOL.NUM" "$(faults_record_hex "$OLD")"
  mount -o remount,rw "$WORK/full"
}

if faults_tmpfs full 64k; then
  small_file_system_cases
else
  e2e_skip_part "the full and the read-only file system (no tmpfs can be mounted here)"
fi

# (b) The file read-only: opened for reading only, the store is refused.
mkdir "$WORK/read-only-file"
printf '\x0b\x00%s' "$OLD" > "$WORK/read-only-file/LASTVOL.NUM"
label_one_disk_in "$WORK/read-only-file"
chmod a-w "$WORK/read-only-file/LASTVOL.NUM"
save_and_expect_prompts "$PROMPT_ACCESS"
expect_file "$WORK/read-only-file/LASTVOL.NUM" "$(faults_record_hex "$OLD")"
[[ $(stat -c %a "$WORK/read-only-file/LASTVOL.NUM") == 444 ]] || fail "the file's mode changed"

# (c) The current directory read-only, the file missing: it cannot be
# created ("Path/File access error"), so the store finds no open channel
# ("Bad file name or number", the unknown-error prompt).
mkdir "$WORK/read-only-dir"
printf '\x0b\x00%s' "$OLD" > "$WORK/read-only-dir/LASTVOL.NUM"
label_one_disk_in "$WORK/read-only-dir"
rm "$WORK/read-only-dir/LASTVOL.NUM"
chmod a-w "$WORK/read-only-dir"
save_and_expect_prompts "$PROMPT_ACCESS" "$PROMPT_UNKNOWN"
[[ ! -e "$WORK/read-only-dir/LASTVOL.NUM" ]] || fail "LASTVOL.NUM made in a read-only directory"
chmod u+w "$WORK/read-only-dir"

# The current directory read-only, the file there and 20 bytes long: start-up
# rewrites record 1, the save writes the new number over it in place; the
# length and bytes 13 to 19 stay.
mkdir "$WORK/read-only-dir-file"
printf '\x0b\x00%s%s' "$OLD" "TAILxyz" > "$WORK/read-only-dir-file/LASTVOL.NUM"
chmod a-w "$WORK/read-only-dir-file"
label_one_disk_in "$WORK/read-only-dir-file" first-run
save_and_expect_prompts
expect_file "$WORK/read-only-dir-file/LASTVOL.NUM" "$(faults_record_hex "$NEW")$(printf TAILxyz | od -An -tx1 | tr -d ' \n')"
[[ "$(ls -A "$WORK/read-only-dir-file")" == LASTVOL.NUM ]] || fail "other files in the directory: $(ls -A "$WORK/read-only-dir-file")"
chmod u+w "$WORK/read-only-dir-file"
echo "stored number save faults: ok"
