# shellcheck shell=bash disable=SC2034
# Helpers for the fault tests, on top of lib.sh: real faults (small tmpfs
# mounts, write bits taken away, images removed or damaged, children
# killed), each checked on the screen and on disk.
# Usage in a test: source faults_lib.sh "$BUILD_DIR".

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

FAREWELL_START="     Northfield Office Systems Group    Tidy Desk Tools    "
PROMPT_DISK_FULL="     Please Insert Program Disk And Press Enter    "
PROMPT_NOT_PERMITTED="  Request Not Permitted At This Time  Press Enter  "
PROMPT_INSERT_DISK="        Please Insert Disk And Press Enter         "
PROMPT_ACCESS="        Path Or File Not Found    Press Enter         "
PROMPT_UNKNOWN=" UNKNOWN ERROR OCCURANCE CHECK SYSTEM  Press Enter    "

# Mounts made by this test, taken down before lib.sh removes $WORK.
FAULT_MOUNTS=()
faults_cleanup() {
  local m
  for m in "${FAULT_MOUNTS[@]}"; do
    umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
  done
  e2e_cleanup
}
trap faults_cleanup EXIT

# A tmpfs of SIZE (default 64k) at $WORK/NAME; fails when this machine
# does not allow the mount.
faults_tmpfs() {
  local dir="$WORK/$1" size=${2:-64k}
  mkdir -p "$dir"
  mount -t tmpfs -o "size=$size,mode=0755" tmpfs "$dir" 2>/dev/null || return 1
  FAULT_MOUNTS+=("$dir")
}

# Fills the file system holding DIR until it takes no more bytes.
faults_fill() {
  dd if=/dev/zero of="$1/.filler" bs=4096 status=none 2>/dev/null || true
  if printf x >> "$1/.filler" 2>/dev/null; then fail "$1 is not full"; fi
}

# The bytes of a file in hexadecimal, one string; "absent" when missing.
faults_hex() {
  if [[ -e "$1" ]]; then od -An -tx1 -v "$1" | tr -d ' \n'; else echo absent; fi
}
# The record of NUMBER as LASTVOL.NUM holds it: length 11, then the digits.
faults_record_hex() { printf '0b00'; printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n'; }

# Row N holds TEXT from column C, blanks included: capture-pane drops the
# blanks at the end of a row, so the row is filled out to 80 columns first.
faults_expect_cells() {
  local row=$1 col=$2 text=$3 line i
  for ((i = 0; i < 40; i++)); do
    line=$(printf '%-80s' "$(e2e_row "$row")")
    [[ "${line:$((col - 1)):${#text}}" == "$text" ]] && return 0
    sleep 0.05
  done
  fail "row $row column $col: expected '$text', got '$line'"
}

# The error prompt on row 13 from column 18, and the blanks left after it.
faults_expect_prompt() { faults_expect_cells 13 18 "$1"; }
faults_expect_prompt_blanked() { faults_expect_cells 13 18 "$(printf '%*s' "${1:-54}" '')"; }

# Presses KEY until the screen shows TEXT (the wait of a prompt ignores keys
# typed before it began).
faults_press_until_shows() { e2e_press_until "$1" e2e_shows "$2"; }
faults_hides() { ! e2e_shows "$1"; }
faults_press_until_gone() { e2e_press_until "$1" faults_hides "$2"; }

# The farewell line on row 1 and exit status 0.
faults_expect_farewell() {
  e2e_wait_for "Northfield Office Systems Group"
  e2e_expect_at 1 1 "$FAREWELL_START"
  local status
  status=$(e2e_status)
  [[ "$status" == 0 ]] || fail "exit status $status, want 0"
}

# A 1.44 MB image at $WORK/NAME labeled by mtools (a referee), with one file
# so that the disk has something to list.
faults_image_with_file() {
  e2e_image "$1" "${2:-}"
  printf 'data\r\n' > "$WORK/.one"
  mcopy -i "$WORK/$1" "$WORK/.one" ::README.TXT || fail "mcopy into $1"
  rm -f "$WORK/.one"
}

# The screen's rows 13 to 25, for messages of the child programs.
faults_lower_screen() { e2e_screen | sed -n '13,25p'; }

# Everything the program sends to the terminal from now on, into
# $WORK/.output: messages that the next screen overwrites at once, and
# beeps, can be checked there.
faults_record_output() {
  : > "$WORK/.output"
  "${TMUX_CMD[@]}" pipe-pane -t main "cat >> '$WORK/.output'"
}
faults_beeps() { tr -cd '\a' < "$WORK/.output" | wc -c; }
faults_wait_output() {
  local text=$1 i
  for ((i = 0; i < 200; i++)); do
    grep -qaF -- "$text" "$WORK/.output" && return 0
    sleep 0.05
  done
  fail "never sent to the terminal: $text"
}
faults_wait_beeps() {
  local want=$1 i
  for ((i = 0; i < 200; i++)); do
    (($(faults_beeps) >= want)) && return 0
    sleep 0.05
  done
  fail "beeps: $(faults_beeps), want $want"
}

# The 0-based offsets of the bytes in which two files differ, one a line.
faults_changed_offsets() { cmp -l "$1" "$2" | awk '{ print $1 - 1 }' || true; }

# COUNT bytes of garbage, the same for the same SEED.
faults_garbage() {
  local count=$1 i byte out=""
  RANDOM=$2
  for ((i = 0; i < count; i++)); do
    printf -v byte '\\%03o' $((RANDOM % 256))
    out+=$byte
  done
  printf "$out"
}

# Overwrites COUNT sectors of an image from sector FIRST with the bytes on
# standard input.
faults_damage_sectors() {
  dd of="$1" bs=512 seek="$2" count="$3" conv=notrunc status=none iflag=fullblock
}

# The label in the root directory (the entry with the volume-label
# attribute alone) and in the boot sector of a 1.44 MB image, whose root
# directory is sectors 19 to 32; raw bytes, so that no lock is in the way.
faults_root_label() {
  local i off first attr
  for ((i = 0; i < 224; i++)); do
    off=$((19 * 512 + 32 * i))
    first=$(od -An -tu1 -j"$off" -N1 "$1" | tr -d ' ')
    ((first == 0)) && return 0
    attr=$(od -An -tu1 -j$((off + 11)) -N1 "$1" | tr -d ' ')
    if ((first != 0xe5 && attr == 8)); then
      dd if="$1" bs=1 skip="$off" count=11 status=none
      return 0
    fi
  done
}
faults_boot_label() { dd if="$1" bs=1 skip=43 count=11 status=none; }
faults_root_written() { dd if="$1" bs=512 skip=19 count=14 status=none | grep -qa "$2"; }

# Starts the program with COMSPEC=SHELL and LASTVOL.NUM at 00000000001, and
# presses S, then C: the shell runs LABEL.COM for drive A.
faults_start_labeling_with() {
  e2e_stop
  printf '\x0b\x0000000000001' > "$WORK/LASTVOL.NUM"
  e2e_start "env COMSPEC='$1' $VOLSTAMP"
  e2e_wait_for "MAIN MENU" 10
  e2e_choose_drive A
  e2e_keys S
  e2e_wait_for "Continuing Label Sequence With 00000000001"
  e2e_keys C
}
