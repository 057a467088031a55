#!/usr/bin/env bash
# A second program that would count with the same LASTVOL.NUM (the same
# folder, or a folder whose LASTVOL.NUM is a symbolic link to the first's)
# is refused while the first runs: a message naming the first's process on
# stderr, exit status 1, no screen drawn, the terminal's modes as they were,
# no file made or changed. A first program that crashed leaves no lock.
source "$(dirname "$0")/lib.sh" "$1"

# Runs the program in FOLDER in a second terminal; waits for its end.
second_program() {
  local folder=$1 i
  rm -f "$WORK/.second"
  "${TMUX_CMD[@]}" new-session -d -s second -x 80 -y 25 -c "$folder" \
    "stty -g > '$WORK/.stty-before'; '$VOLSTAMP' 2> '$WORK/.err'; echo \$? > '$WORK/.second'; stty -g > '$WORK/.stty-after'; sleep 600"
  for ((i = 0; i < 100; i++)); do [[ -s "$WORK/.second" && -s "$WORK/.stty-after" ]] && break; sleep 0.05; done
  [[ -s "$WORK/.second" ]] || fail "the second program in $folder did not end"
}

expect_refused() {
  local folder=$1 first=$2 screen
  second_program "$folder"
  [[ "$(cat "$WORK/.second")" == 1 ]] || fail "$folder: status $(cat "$WORK/.second"), stderr: $(cat "$WORK/.err")"
  grep -qF "is in use by volstamp (process $first, working in $(realpath "$WORK"))" "$WORK/.err" ||
    fail "$folder: message: $(cat "$WORK/.err")"
  grep -qF "LASTVOL.NUM" "$WORK/.err" || fail "$folder: message names no file: $(cat "$WORK/.err")"
  screen=$("${TMUX_CMD[@]}" capture-pane -p -t second | tr -d ' \n')
  [[ -z "$screen" ]] || fail "$folder: the second program drew: $screen"
  cmp -s "$WORK/.stty-before" "$WORK/.stty-after" || fail "$folder: terminal modes changed"
  "${TMUX_CMD[@]}" kill-session -t second
}

e2e_start_at_menu
first=$(e2e_pid)
stored=$(e2e_stored_number)
mkdir "$WORK/other"
ln -s ../LASTVOL.NUM "$WORK/other/LASTVOL.NUM"
before=$(cd "$WORK" && find . -path ./.err -prune -o -print | grep -v '^./\.s' | sort)

expect_refused "$WORK" "$first"
expect_refused "$WORK/other" "$first"

after=$(cd "$WORK" && find . -path ./.err -prune -o -print | grep -v '^./\.s' | sort)
[[ "$before" == "$after" ]] || fail "files changed: $(diff <(echo "$before") <(echo "$after"))"
[[ "$(e2e_stored_number)" == "$stored" ]] || fail "LASTVOL.NUM changed"
e2e_expect_at 5 36 "MAIN MENU"

# The first program crashes: the lock goes with it.
kill -KILL "$first"
e2e_stop
e2e_start "env -C '$WORK/other' $VOLSTAMP"
e2e_wait_for "MAIN MENU" 10
e2e_keys q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys q
[[ "$(e2e_status)" == 0 ]] || fail "exit status after the crash"
echo "second program refused: ok"
