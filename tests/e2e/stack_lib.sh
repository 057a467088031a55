# shellcheck shell=bash
# Helpers for the tests of stacks of images, on top of lib.sh: a folder of
# blank images, and the pane's title, where the program names the image in
# each stack drive.
# Usage in a test: source stack_lib.sh "$BUILD_DIR".

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

# Makes $WORK/FOLDER holding blank 1.44 MB images of the names given.
e2e_stack() {
  local folder="$WORK/$1" name
  shift
  mkdir -p "$folder"
  for name in "$@"; do "$MKFLOPPY" "$folder/$name" 1440 >/dev/null || fail "mkfloppy $folder/$name"; done
}

e2e_title() { "${TMUX_CMD[@]}" display-message -p -t main '#{pane_title}'; }

# Waits until the pane's title is exactly TEXT (up to 5 seconds).
e2e_wait_title() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ "$(e2e_title)" == "$1" ]] && return 0
    sleep 0.05
  done
  fail "title: expected '$1', got '$(e2e_title)'"
}

# The label of each image given, its file system clean.
e2e_expect_labels() {
  local folder="$WORK/$1" img label
  shift
  while (($#)); do
    img="$folder/$1" label=$2
    shift 2
    e2e_expect_label "$img" "$label"
    e2e_expect_clean "$img"
  done
}
