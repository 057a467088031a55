#!/usr/bin/env bash
# The bundled commands run by hand with standard input, output or error
# closed: what they open next (the image) must never stand in for them.
# LABEL.COM with standard error closed, the break key (SIGINT) arriving
# during its slowed write: its "^C" goes nowhere, the boot sector keeps
# every byte but the label, and fsck.fat finds the image clean. COMMAND.COM
# likewise, running LABEL.COM.
source "$(dirname "$0")/lib.sh" "$1"

e2e_need_strace
LIBEXEC="$BUILD/libexec/volstamp"
cd "$WORK"

# Boot sector bytes outside the label field (bytes 43..53).
boot_outside_label() { { head -c 43 "$1"; dd if="$1" bs=1 skip=54 count=458 status=none; } | od -An -tx1 -v; }

# Runs COMMAND (a shell line, started with its descriptors as REDIRECTIONS
# say) under strace with every pwrite64 slowed to 300 ms, and sends SIGINT
# to LABEL.COM once its root entry is on the image.
break_during_write() {
  local what=$1 redirections=$2 line=$3 before i pid
  rm -f A.img trace VOLSTAMP.CSV
  e2e_image A.img OLDLABEL
  before=$(boot_outside_label A.img)
  VOLSTAMP_DRIVE_A="$WORK/A.img" strace -f -qq -o trace -e trace=pwrite64 \
    -e inject=pwrite64:delay_exit=300000 sh -c "exec $line $redirections" </dev/null >/dev/null 2>&1 &
  local tracer=$!
  for ((i = 0; i < 200; i++)); do
    dd if=A.img bs=512 skip=19 count=14 status=none | grep -qa 00000000042 && break
    sleep 0.02
  done
  ((i < 200)) || fail "$what: LABEL.COM never wrote the root entry"
  # Only this test's LABEL.COM: the tracer's child.
  pid=$(pgrep -x -P "$tracer" LABEL.COM) || fail "$what: LABEL.COM not found"
  kill -INT "$pid"
  wait "$tracer" || true
  [[ "$(boot_outside_label A.img)" == "$before" ]] ||
    fail "$what: the boot sector changed outside its label: $(head -c 16 A.img | od -An -c)"
  e2e_expect_clean A.img
  echo "$what: boot sector intact, fsck clean"
}

for redirections in '2>&-' '1>&- 2>&-' '0<&- 1>&- 2>&-'; do
  break_during_write "LABEL.COM $redirections" "$redirections" "'$LIBEXEC/LABEL.COM' A:00000000042"
  break_during_write "COMMAND.COM $redirections" "$redirections" \
    "env PATH='$LIBEXEC' '$LIBEXEC/COMMAND.COM' '/C LABEL.COM A:00000000042'"
done
echo "closed descriptors in the bundled commands: ok"
