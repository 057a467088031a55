#!/usr/bin/env bash
# cmake --install --strip lays out a working tool: volstamp in bin/, the
# bundled interpreter, LABEL.COM and the image maker in libexec/volstamp/
# (found from the program's own location), the gzipped manual page and the
# copyright file and the bash completion, binaries stripped; --help and
# --version print and exit 0, an unknown option is a usage error (2).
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
grep -q "'--bogus' is not an option" "$WORK/err" || fail "usage message: $(cat "$WORK/err")"

# The installed program labels a disk through its own libexec commands.
e2e_label_with_installed "$prefix"
echo "install: ok"
