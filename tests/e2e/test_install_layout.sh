#!/usr/bin/env bash
# A build configured with -DCMAKE_INSTALL_LIBEXECDIR=lib, as distributions
# that keep helpers in /usr/lib/PKG build it, installed with DESTDIR under
# /usr: its commands are in usr/lib/volstamp, the program finds them there
# and labels a disk, and --drives names their folder. With the commands
# gone, --drives says where it looked, and a label write ends, after the
# screens, with a line on standard error naming the interpreter, why it
# could not be started, and where the commands were looked for.
source "$(dirname "$0")/lib.sh" "$1"
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)

# Only what the package holds is built, without optimisation (it is the
# layout that is tested).
jobs=$(($(nproc) / 4 + 1))
cmake -S "$SOURCE" -B "$WORK/build" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE= -DVOLSTAMP_HARDENING=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_INSTALL_LIBEXECDIR=lib >"$WORK/build.log" 2>&1 || fail "configure: $(tail -5 "$WORK/build.log")"
cmake --build "$WORK/build" -j "$jobs" --target volstamp mkfloppy volstamp_manpage >>"$WORK/build.log" 2>&1 ||
  fail "build: $(tail -20 "$WORK/build.log")"
DESTDIR="$WORK/dest" cmake --install "$WORK/build" >>"$WORK/build.log" 2>&1 || fail "install: $(tail -5 "$WORK/build.log")"
prefix="$WORK/dest/usr"
for f in COMMAND.COM LABEL.COM mkfloppy; do [[ -x $prefix/lib/volstamp/$f ]] || fail "not installed: lib/volstamp/$f"; done
[[ ! -e $prefix/libexec ]] || fail "installed into libexec: $(find "$prefix/libexec")"

e2e_label_with_installed "$prefix" lib/volstamp
env -u COMSPEC "$prefix/bin/volstamp" --drives -a "$WORK/installed.img" >"$WORK/drives" ||
  fail "--drives: $(cat "$WORK/drives")"
grep -qxF "Bundled commands: $prefix/lib/volstamp (COMMAND.COM, LABEL.COM)" "$WORK/drives" ||
  fail "--drives: $(cat "$WORK/drives")"

# The commands gone.
mv "$prefix/lib/volstamp" "$WORK/moved"
env -u COMSPEC "$prefix/bin/volstamp" --drives -a "$WORK/installed.img" >"$WORK/drives" || fail "--drives without commands"
looked="$prefix/bin/libexec/volstamp and $prefix/lib/volstamp"
grep -qF "Bundled commands: not found (looked in $looked)" "$WORK/drives" || fail "--drives: $(cat "$WORK/drives")"
VOLSTAMP_DRIVE_A=$WORK/installed.img
e2e_start env -u COMSPEC "$prefix/bin/volstamp" "2>'$WORK/err'"
e2e_wait_for "MAIN MENU" 8
e2e_keys D A S C
e2e_wait_for "UNKNOWN ERROR OCCURANCE CHECK SYSTEM"
e2e_press_until Enter e2e_shows "Continuing Label Sequence With 00000000002"
e2e_keys Q Q
[[ "$(e2e_status)" == 0 ]] || fail "exit status"
grep -qF "volstamp: the command interpreter $WORK/COMMAND.COM could not be started (No such file or directory)" \
  "$WORK/err" || fail "standard error: $(cat "$WORK/err")"
grep -qF "The bundled commands were looked for in $looked: reinstall volstamp" "$WORK/err" ||
  fail "standard error: $(cat "$WORK/err")"
e2e_expect_label "$WORK/installed.img" 00000000001
echo "install with CMAKE_INSTALL_LIBEXECDIR=lib: ok"
