# shellcheck shell=bash
# The Debian package as `make deb` makes it (packaging/make_deb.sh), for
# the tests of what it holds. Usage: source deb_lib.sh "$BUILD_DIR"; then
# DEB is the package's path.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"
SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

DEB=$("$SOURCE/packaging/make_deb.sh" "$BUILD" "$WORK/out" 2>"$WORK/make_deb.err") ||
  fail "make_deb.sh: $(cat "$WORK/make_deb.err")"
[[ -f $DEB ]] || fail "make_deb.sh made no package: $DEB"
