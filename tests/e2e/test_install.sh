#!/usr/bin/env bash
# cmake --install --strip lays out a working tool: volstamp in bin/, the
# bundled interpreter, LABEL.COM and the image maker in libexec/volstamp/
# (found from the program's own location), the gzipped manual page and the
# copyright file, binaries stripped; --help and --version print and exit 0,
# any other argument is a usage error (2).
source "$(dirname "$0")/lib.sh" "$1"

prefix="$WORK/prefix"
cmake --install "$BUILD" --prefix "$prefix" --strip >/dev/null
e2e_expect_installed "$prefix"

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

# The installed program labels a disk through its own libexec commands.
e2e_label_with_installed "$prefix"
echo "install: ok"
