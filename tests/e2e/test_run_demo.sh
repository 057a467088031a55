#!/usr/bin/env bash
# make run's starter (tools/run-demo.sh, copied so that $WORK is its source
# tree) runs the program in demo/ in every case: with a drive configured by
# a relative path (taken from the directory make runs in) and without any
# drive (then on two blank images it makes in demo/). LASTVOL.NUM never
# lands in the top folder.
source "$(dirname "$0")/lib.sh" "$1"
SRC=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$WORK/tools"
cp "$SRC/tools/run-demo.sh" "$WORK/tools/"

# Waits until FILE exists (up to two seconds).
wait_for_file() {
  local i
  for ((i = 0; i < 40; i++)); do [[ -e $1 ]] && return 0; sleep 0.05; done
  fail "no $1"
}

# A drive configured by a relative path: labeled there, number saved in demo/.
e2e_image own.img
mkdir -p "$WORK/demo"
printf '\x0b\x0000000000001' > "$WORK/demo/LASTVOL.NUM"
VOLSTAMP_DRIVE_A=own.img
e2e_start bash "$WORK/tools/run-demo.sh" "$BUILD"
e2e_wait_for "MAIN MENU" 8
e2e_keys D A S C
e2e_wait_for "Continuing Label Sequence With 00000000002"
e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys S
[[ "$(e2e_status)" == 0 ]] || fail "exit status"
e2e_expect_label "$WORK/own.img" 00000000001
[[ "$(od -An -c "$WORK/demo/LASTVOL.NUM" | tr -d ' \n')" == '\v\000000000002' ]] ||
  fail "demo/LASTVOL.NUM: $(od -An -c "$WORK/demo/LASTVOL.NUM")"
[[ ! -e "$WORK/LASTVOL.NUM" && ! -e "$WORK/demo/A.img" ]] || fail "files outside demo/ or demo images made: $(ls "$WORK" "$WORK/demo")"
e2e_stop

# No drive configured: the demo images are made and the first run's
# LASTVOL.NUM is written in demo/.
rm -rf "$WORK/demo"
e2e_start env -u VOLSTAMP_DRIVE_A -u VOLSTAMP_DRIVE_B bash "$WORK/tools/run-demo.sh" "$BUILD"
e2e_wait_for "STEPWISE FLOPPY VOLUME NAME STAMP"
wait_for_file "$WORK/demo/LASTVOL.NUM"
e2e_expect_clean "$WORK/demo/A.img"
e2e_expect_clean "$WORK/demo/B.img"
[[ ! -e "$WORK/LASTVOL.NUM" ]] || fail "LASTVOL.NUM in the top folder"
echo "run demo: ok"
