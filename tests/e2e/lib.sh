# Helpers for the end-to-end tests: the real binary in a real 80x25
# terminal (tmux), driven with send-keys and read with capture-pane.
# Usage in a test: source lib.sh "$BUILD_DIR"; then e2e_start CMD...

set -euo pipefail

# Sourced once, also when two helper files that build on it are.
[[ -n ${E2E_LIB_LOADED:-} ]] && return 0
E2E_LIB_LOADED=1

BUILD=$(cd "${1:?build directory}" && pwd)
VOLSTAMP="$BUILD/volstamp"
MKFLOPPY="$BUILD/mkfloppy"
export LC_ALL=C.UTF-8 LANG=C.UTF-8 MTOOLS_SKIP_CHECK=1
# The program's own default (the bundled interpreter) is what is tested.
unset COMSPEC TMUX

WORK=$(mktemp -d "${TMPDIR:-/tmp}/volstamp-e2e.XXXXXX")
SOCKET="vs-e2e-$$-$RANDOM"
TMUX_CMD=(tmux -u -L "$SOCKET" -f /dev/null)
export VOLSTAMP_DRIVE_A="" VOLSTAMP_DRIVE_B=""

e2e_cleanup() {
  "${TMUX_CMD[@]}" kill-server >/dev/null 2>&1 || true
  chmod -R u+w "$WORK" 2>/dev/null || true
  rm -rf "$WORK"
}
trap e2e_cleanup EXIT

# A test that cannot run here says why and exits 77: ctest counts it as
# skipped, never as passed, and make test lists why at its end.
e2e_skip() {
  echo "SKIPPED: $*"
  exit 77
}
# Some cases of a test cannot run here: said, and listed by make test; the
# others still run.
e2e_skip_part() { echo "SKIPPED: $*"; }
# strace, for the tests that hold a system call back or make it fail.
e2e_need_strace() {
  strace -f -o /dev/null true 2>/dev/null ||
    e2e_skip "strace is not installed or cannot trace here (apt-get install strace)"
}

fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  e2e_screen >&2 || true
  exit 1
}

# Starts a command in a fresh 80x25 pane (cwd $WORK). The pane stays after
# the command ends, showing its last screen; `e2e_status` reads its status.
e2e_start() {
  local cols=${E2E_COLS:-80} rows=${E2E_ROWS:-25}
  "${TMUX_CMD[@]}" new-session -d -s main -x "$cols" -y "$rows" -c "$WORK" \
    "env VOLSTAMP_DRIVE_A='$VOLSTAMP_DRIVE_A' VOLSTAMP_DRIVE_B='$VOLSTAMP_DRIVE_B' $*; echo \"EXIT=\$?\" > '$WORK/.status'; stty -a > '$WORK/.stty' 2>&1; sleep 600"
  "${TMUX_CMD[@]}" set-option -t main remain-on-exit on >/dev/null
}

# Ends the pane and forgets the last run's status, for another e2e_start.
# The next start uses a server of a fresh name: a server told to exit can
# still hold its socket for a moment.
e2e_stop() {
  local pid i
  pid=$(e2e_pid 2>/dev/null) || pid=""
  "${TMUX_CMD[@]}" kill-server >/dev/null 2>&1 || true
  # The program holds its folder's LASTVOL.NUM until it has ended; the next
  # one started there must not find it still running.
  if [[ -n $pid ]]; then
    for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  fi
  rm -f "$WORK/.status" "$WORK/.stty"
  SOCKET="vs-e2e-$$-$RANDOM$RANDOM"
  TMUX_CMD=(tmux -u -L "$SOCKET" -f /dev/null)
}

e2e_keys() { "${TMUX_CMD[@]}" send-keys -t main "$@"; }
# Literal text, one key at a time.
e2e_type() { "${TMUX_CMD[@]}" send-keys -t main -l "$1"; }

e2e_screen() { "${TMUX_CMD[@]}" capture-pane -p -t main; }
# Row N (1-based) of the screen.
e2e_row() { e2e_screen | sed -n "${1}p"; }

# Waits until the screen contains the text (up to $2 seconds, default 10).
e2e_wait_for() {
  local text=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    e2e_screen | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  fail "timed out waiting for: $text"
}

# Waits until the program has ended; prints its exit status.
e2e_status() {
  local i
  for ((i = 0; i < 200; i++)); do
    [[ -s "$WORK/.status" ]] && { sed 's/EXIT=//' "$WORK/.status"; return 0; }
    sleep 0.05
  done
  fail "the program did not end"
}

# The terminal modes after the program ended: echo and canonical mode back.
e2e_assert_terminal_restored() {
  e2e_status >/dev/null
  local i
  for ((i = 0; i < 100; i++)); do [[ -s "$WORK/.stty" ]] && break; sleep 0.05; done
  grep -qw -- '-icanon' "$WORK/.stty" && fail "canonical mode not restored: $(cat "$WORK/.stty")"
  grep -qw -- '-echo' "$WORK/.stty" && fail "echo not restored: $(cat "$WORK/.stty")"
  grep -qw -- 'icanon' "$WORK/.stty" || fail "no icanon in stty output: $(cat "$WORK/.stty")"
  return 0
}

# Expects row N to hold `text` from column C, allowing the screen up to two
# seconds to get there (a screen is drawn line by line).
e2e_expect_at() {
  local row=$1 col=$2 text=$3 line i
  for ((i = 0; i < 40; i++)); do
    line=$(e2e_row "$row")
    [[ "${line:$((col - 1)):${#text}}" == "$text" ]] && return 0
    sleep 0.05
  done
  fail "row $row column $col: expected '$text', got '$line'"
}

# The pid of the program running in the pane (a child of the pane's shell).
e2e_pid() {
  local pane
  pane=$("${TMUX_CMD[@]}" display-message -p -t main '#{pane_pid}')
  pgrep -P "$pane" -x volstamp
}

e2e_stored_number() { od -An -c "$WORK/LASTVOL.NUM" | tr -d ' \n'; }

# Runs "$@" until it succeeds, pressing KEY before each try: a wait for any
# key ignores the keys typed before it began, so one press can be too early.
e2e_press_until() {
  local key=$1 i j
  shift
  for ((i = 0; i < 10; i++)); do
    e2e_keys "$key"
    for ((j = 0; j < 20; j++)); do
      "$@" && return 0
      sleep 0.05
    done
  done
  fail "pressing $key never led to: $*"
}
e2e_shows() { e2e_screen | grep -qF -- "$1"; }
e2e_ended() { [[ -s "$WORK/.status" ]]; }

# Starts the program on its normal path (LASTVOL.NUM present, holding
# NUMBER, default 00000000001) and waits for the main menu.
e2e_start_at_menu() {
  [[ -e "$WORK/LASTVOL.NUM" ]] || printf '\x0b\x00%s' "${1:-00000000001}" > "$WORK/LASTVOL.NUM"
  e2e_start "$VOLSTAMP"
  e2e_wait_for "MAIN MENU" 10
}

# From the main menu: "D", then the drive's letter; back at the main menu.
e2e_choose_drive() {
  e2e_keys D
  e2e_wait_for "Press Key Indicating Drive Choice [A] [B]"
  e2e_keys "$1"
  e2e_wait_for "MAIN MENU"
}

# Makes a blank 1.44 MB FAT12 image $WORK/NAME, labeled LABEL when given.
e2e_image() {
  local img="$WORK/$1"
  "$MKFLOPPY" "$img" 1440 >/dev/null || fail "mkfloppy $img"
  if [[ -n ${2:-} ]]; then mlabel -i "$img" "::$2" || fail "mlabel $img ::$2"; fi
}

# The volume label of an image as mlabel reads it; "" when it has none.
e2e_label_of() { mlabel -s -i "$1" :: | sed -n 's/^ Volume label is \([^ ]*\).*/\1/p'; }

e2e_expect_label() {
  local got
  got=$(e2e_label_of "$1")
  [[ "$got" == "$2" ]] || fail "label of $1: expected '$2', got '$got'"
}

# fsck.fat -n finds the image clean (it exits non-zero on any fault).
e2e_expect_clean() {
  local out
  out=$(fsck.fat -n "$1" 2>&1) || fail "fsck.fat -n $1: $out"
}

# Overwrites the 11 name bytes of the root directory's label entry (the
# image must be labeled already) with the bytes of printf FORMAT, so that a
# label can hold what no labeling tool writes.
e2e_patch_label() {
  local img=$1 format=$2 bps res fats fatsize entries root off attr i
  bps=$(od -An -tu2 -j11 -N2 "$img")
  res=$(od -An -tu2 -j14 -N2 "$img")
  fats=$(od -An -tu1 -j16 -N1 "$img")
  entries=$(od -An -tu2 -j17 -N2 "$img")
  fatsize=$(od -An -tu2 -j22 -N2 "$img")
  root=$(((res + fats * fatsize) * bps))
  for ((i = 0; i < entries; i++)); do
    off=$((root + 32 * i))
    attr=$(od -An -tu1 -j$((off + 11)) -N1 "$img")
    if ((attr != 0x0f && (attr & 0x18) == 0x08)); then
      [[ $(printf %b "$format" | wc -c) == 11 ]] || fail "patch label: not 11 bytes"
      printf %b "$format" | dd of="$img" bs=1 seek="$off" conv=notrunc status=none
      return 0
    fi
  done
  fail "patch label: $img has no label entry"
}

# An installed copy of the program (bin/volstamp under PREFIX, its bundled
# commands and image maker in PREFIX/COMMANDS, default libexec/volstamp)
# labels a fresh image in drive A through its own commands: COMSPEC is
# unset, so it finds them only from its own location. The image gets
# 00000000001 and stays clean.
e2e_label_with_installed() {
  local prefix=$1 commands=${2:-libexec/volstamp} img="$WORK/installed.img"
  "$prefix/$commands/mkfloppy" "$img" 1440 >/dev/null || fail "installed mkfloppy $img"
  printf '\x0b\x0000000000001' > "$WORK/LASTVOL.NUM"
  VOLSTAMP_DRIVE_A=$img
  e2e_start env -u COMSPEC "$prefix/bin/volstamp"
  e2e_wait_for "MAIN MENU" 8
  e2e_keys D A S C
  e2e_wait_for "Continuing Label Sequence With 00000000002"
  e2e_keys Q Q
  [[ "$(e2e_status)" == 0 ]] || fail "installed program: exit status"
  e2e_expect_label "$img" 00000000001
  e2e_expect_clean "$img"
  e2e_stop
}

# PREFIX holds the installed files: the program and its bundled commands
# and image maker (stripped ELF files: no symbol table, no debug sections),
# the gzipped manual page, the copyright file and the bash completion.
e2e_expect_installed() {
  local prefix=$1 f sections
  for f in bin/volstamp libexec/volstamp/COMMAND.COM libexec/volstamp/LABEL.COM libexec/volstamp/mkfloppy \
    share/man/man1/volstamp.1.gz share/doc/volstamp/copyright share/bash-completion/completions/volstamp; do
    [[ -f "$prefix/$f" ]] || fail "not installed: $f"
  done
  for f in bin/volstamp libexec/volstamp/COMMAND.COM libexec/volstamp/LABEL.COM libexec/volstamp/mkfloppy; do
    sections=$(readelf -S --wide "$prefix/$f") || fail "readelf -S $f"
    grep -qE '\.symtab|\.debug_' <<<"$sections" && fail "not stripped: $f"
  done
  [[ "$(zcat "$prefix/share/man/man1/volstamp.1.gz")" == ".TH VOLSTAMP 1 "* ]] || fail "manual page unreadable"
  grep -q "^License: " "$prefix/share/doc/volstamp/copyright" || fail "copyright file names no license"
}
