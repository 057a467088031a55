#!/usr/bin/env bash
# Where the folder's file system has no files without a name (O_TMPFILE
# refused: strace fails that open for COMMAND.COM), VOL's report is written
# under a hidden name of its own, .TEMPOR.FIL.<pid>-0, until it takes its
# name. The program is ended while VOL asks its question (drive A has no
# disk): by SIGTERM, by SIGHUP, and by the end of its piped input; each
# time neither the hidden file nor TEMPOR.FIL is left in the folder.
source "$(dirname "$0")/faults_lib.sh" "$1"

command -v strace >/dev/null || { echo "SKIP: strace is not installed"; exit 77; }
cat > "$WORK/no-tmpfile-shell" <<EOF2
#!/bin/sh
exec strace -f -qq -o /dev/null -P . -e trace=openat -e inject=openat:error=EOPNOTSUPP \
  '$BUILD/libexec/volstamp/COMMAND.COM' "\$@"
EOF2
chmod +x "$WORK/no-tmpfile-shell"
declare -A number=([TERM]=15 [HUP]=1)
VOLSTAMP_DRIVE_A="$WORK/missing.img"
leftovers() { find "$1" -maxdepth 1 -name '*TEMPOR.FIL*' -printf '%f '; }

# The disk view of drive A, its listing's prompt answered: VOL asks.
view_until_vol_asks() {
  e2e_stop
  printf '\x0b\x0000000000001' > "$WORK/LASTVOL.NUM"
  e2e_start "env COMSPEC='$WORK/no-tmpfile-shell' $VOLSTAMP"
  e2e_wait_for "MAIN MENU" 10
  e2e_choose_drive A
  e2e_keys V
  e2e_press_until Enter e2e_shows "Abort, Retry, Fail?"
  [[ -n "$(find "$WORK" -maxdepth 1 -name '.TEMPOR.FIL.*-0')" ]] ||
    fail "VOL's report is not under its hidden name: $(ls -a "$WORK")"
}

for sig in TERM HUP; do
  view_until_vol_asks
  kill "-$sig" "$(e2e_pid)"
  status=$(e2e_status)
  [[ "$status" == $((128 + number[$sig])) ]] || fail "SIG$sig: status $status"
  e2e_assert_terminal_restored
  [[ -z "$(leftovers "$WORK")" ]] || fail "SIG$sig: left in the folder: $(leftovers "$WORK")"
  echo "SIG$sig at VOL's question: nothing left"
done

# The end of piped input: D, A, V, the listing prompt's Enter; VOL then
# takes Fail at its question.
mkdir "$WORK/piped"
printf '\x0b\x0000000000001' > "$WORK/piped/LASTVOL.NUM"
status=0
printf 'dav\r' | (cd "$WORK/piped" && exec env COMSPEC="$WORK/no-tmpfile-shell" timeout -k 1 60 "$VOLSTAMP" \
  >"$WORK/piped.out" 2>&1) || status=$?
[[ $status == 0 ]] || fail "end of input: status $status: $(tail -c 300 "$WORK/piped.out")"
grep -qaF "Abort, Retry, Fail?" "$WORK/piped.out" || fail "end of input: VOL never asked"
[[ -z "$(leftovers "$WORK/piped")" ]] || fail "end of input: left in the folder: $(leftovers "$WORK/piped")"
echo "end of input at VOL's question: nothing left"
echo "report leftovers: ok"
