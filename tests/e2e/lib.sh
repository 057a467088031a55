# Helpers for the end-to-end tests: the real binary in a real 80x25
# terminal (tmux), driven with send-keys and read with capture-pane.
# Usage in a test: source lib.sh "$BUILD_DIR"; then e2e_start CMD...

set -euo pipefail

BUILD=$(cd "${1:?build directory}" && pwd)
VOLSTAMP="$BUILD/volstamp"
MKFLOPPY="$BUILD/mkfloppy"
export LC_ALL=C.UTF-8 LANG=C.UTF-8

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

# Expects row N to hold `text` from column C.
e2e_expect_at() {
  local row=$1 col=$2 text=$3 line
  line=$(e2e_row "$row")
  [[ "${line:$((col - 1)):${#text}}" == "$text" ]] || fail "row $row column $col: expected '$text', got '$line'"
}

# The pid of the program running in the pane (a child of the pane's shell).
e2e_pid() {
  local pane
  pane=$("${TMUX_CMD[@]}" display-message -p -t main '#{pane_pid}')
  pgrep -P "$pane" -x volstamp
}

e2e_stored_number() { od -An -c "$WORK/LASTVOL.NUM" | tr -d ' \n'; }
