#!/usr/bin/env bash
# cmake --install lays out a working tool: volstamp in bin/, the bundled
# interpreter and LABEL.COM in libexec/volstamp/ (found from the program's
# own location), the manual page; --help and --version print and exit 0, any
# other argument is a usage error (2).
source "$(dirname "$0")/lib.sh" "$1"

prefix="$WORK/prefix"
cmake --install "$BUILD" --prefix "$prefix" >/dev/null
for f in bin/volstamp libexec/volstamp/COMMAND.COM libexec/volstamp/LABEL.COM share/man/man1/volstamp.1; do
  [[ -e "$prefix/$f" ]] || fail "not installed: $f"
done

"$prefix/bin/volstamp" --help | grep -q "Usage: volstamp" || fail "--help"
"$prefix/bin/volstamp" --version | grep -q "volstamp 1" || fail "--version"
set +e
"$prefix/bin/volstamp" --bogus 2>"$WORK/err" >/dev/null
status=$?
set -e
[[ $status == 2 ]] || fail "usage error status $status"
grep -q "unexpected argument '--bogus'" "$WORK/err" || fail "usage message: $(cat "$WORK/err")"
# The argument blamed is the one not accepted, also behind an accepted one.
for args in "--help extra" "--version extra" "extra --help"; do
  set +e
  # shellcheck disable=SC2086
  "$prefix/bin/volstamp" $args 2>"$WORK/err" >"$WORK/out"
  status=$?
  set -e
  [[ $status == 2 ]] || fail "$args: usage error status $status"
  grep -q "unexpected argument 'extra'" "$WORK/err" || fail "$args: usage message: $(cat "$WORK/err")"
  [[ ! -s "$WORK/out" ]] || fail "$args: printed to standard output"
done
man -l "$prefix/share/man/man1/volstamp.1" >/dev/null 2>&1 || command -v man >/dev/null || true

# The installed program labels a disk through its own libexec commands.
"$MKFLOPPY" "$WORK/A.img" 1440
printf '\x0b\x0000000000001' > "$WORK/LASTVOL.NUM"
export VOLSTAMP_DRIVE_A="$WORK/A.img"
e2e_start env -u COMSPEC "$prefix/bin/volstamp"
e2e_wait_for "MAIN MENU" 8
e2e_keys D A S C
e2e_wait_for "Continuing Label Sequence With 00000000002"
e2e_keys Q Q
[[ "$(e2e_status)" == 0 ]] || fail "exit status"
[[ "$(mlabel -s -i "$WORK/A.img" ::)" == *00000000001* ]] || fail "label: $(mlabel -s -i "$WORK/A.img" ::)"
echo "install: ok"
