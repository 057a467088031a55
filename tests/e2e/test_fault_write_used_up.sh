#!/usr/bin/env bash
# A label write that fails once it has begun (an I/O error on the second
# sector, on the flush, on the read-back; injected by strace on the image
# alone) either puts the disk back as it was, which keeps its number, or
# says the disk is damaged, which uses the number up: no two disks ever
# carry one label. A LASTVOL.NUM that cannot be read stops a batch before
# its first image.
source "$(dirname "$0")/batch_lib.sh" "$1"

LIBEXEC="$BUILD/libexec/volstamp"
if ! strace -f -o /dev/null -e inject=getpid:retval=1 true 2>/dev/null; then
  e2e_skip "strace cannot trace or inject faults here (apt-get install strace)"
fi

# Runs COMMAND... in $WORK under strace, FAULT (an -e inject=... argument)
# applied to the system calls on PATH alone; output in $WORK/out, its exit
# status in STATUS.
run_faulted() {
  local path=$1 fault=$2
  shift 2
  STATUS=0
  (cd "$WORK" && exec setsid strace -f -o /dev/null -P "$path" -e "inject=$fault" "$@" </dev/null >"$WORK/out" 2>&1) ||
    STATUS=$?
}

# The pread64 calls a label write makes on a copy of IMAGE; its last two
# read back what was written.
reads_of_label_write() {
  cp "$1" "$WORK/dry.img"
  (cd "$WORK" && VOLSTAMP_DRIVE_A="$WORK/dry.img" VOLSTAMP_RECORD= strace -f -o "$WORK/dry.trace" -P "$WORK/dry.img" \
    -e trace=pread64 "$LIBEXEC/LABEL.COM" A:00000000099 exit </dev/null >/dev/null 2>&1) || fail "the dry run failed"
  grep -c 'pread64(' "$WORK/dry.trace"
}

boot_label() { dd if="$1" bs=1 skip=43 count=11 status=none | sed 's/ *$//'; }

# LABEL.COM by hand, without a terminal (the question's answer is Fail).
export VOLSTAMP_DRIVE_A="$WORK/A.img"
e2e_image A.img OLD
cp "$WORK/A.img" "$WORK/A.before"
verify_read=$(($(reads_of_label_write "$WORK/A.img") - 1))
declare -A faults=(
  [second-write]="pwrite64:error=EIO:when=2"
  [flush]="fdatasync:error=EIO:when=1"
  [read-back]="pread64:error=EIO:when=$verify_read"
  [every-write-from-the-second]="pwrite64:error=EIO:when=2+"
  [every-flush]="fdatasync:error=EIO"
)
declare -A left=(
  [second-write]="left as it was" [flush]="left as it was" [read-back]="left as it was"
  [every-write-from-the-second]="damaged" [every-flush]="damaged"
)
for fault in second-write flush read-back every-write-from-the-second every-flush; do
  cp "$WORK/A.before" "$WORK/A.img"
  rm -f "$WORK/VOLSTAMP.CSV"
  run_faulted "$WORK/A.img" "${faults[$fault]}" "$LIBEXEC/LABEL.COM" A:00000000007 exit
  [[ $STATUS == 1 ]] || fail "$fault: LABEL.COM exit status $STATUS: $(cat "$WORK/out")"
  tr -d '\r\n' <"$WORK/out" | grep -qF "${left[$fault]}" || fail "$fault: LABEL.COM does not say '${left[$fault]}': $(cat "$WORK/out")"
  result=$(tail -n 1 "$WORK/VOLSTAMP.CSV" | sed 's/.*,"\([^"]*\)"$/\1/')
  [[ $result == "${left[$fault]}: "* ]] || fail "$fault: record result '$result'"
  if [[ ${left[$fault]} == "left as it was" ]]; then
    cmp -s "$WORK/A.img" "$WORK/A.before" || fail "$fault: the image was not put back as it was"
    e2e_expect_label "$WORK/A.img" OLD
    [[ $(boot_label "$WORK/A.img") == OLD ]] || fail "$fault: boot sector label $(boot_label "$WORK/A.img")"
    e2e_expect_clean "$WORK/A.img"
  fi
  echo "LABEL.COM, I/O error ($fault): ${left[$fault]}; record: $result"
done

# A batch: the image left as it was keeps its number for the next; the
# damaged one uses its number up.
for fault in second-write every-write-from-the-second; do
  rm -rf "$WORK/stack" "$WORK/VOLSTAMP.CSV"
  batch_images stack 4
  cp "$WORK/stack/disk2.img" "$WORK/disk2.before"
  printf '\x0b\x0000000000010' >"$WORK/LASTVOL.NUM"
  run_faulted "$WORK/stack/disk2.img" "${faults[$fault]}" "$VOLSTAMP" --batch -a "$WORK/stack"
  [[ $STATUS == 1 ]] || fail "batch, $fault: exit status $STATUS: $(cat "$WORK/out")"
  if [[ $fault == second-write ]]; then
    labels=(00000000010 "" 00000000011 00000000012)
    line="disk2.img 00000000011 failed, left as it was: input/output error"
    next=00000000013
  else
    labels=(00000000010 "" 00000000012 00000000013)
    line="disk2.img 00000000011 damaged: input/output error"
    next=00000000014
  fi
  grep -qxF "$line" "$WORK/out" || fail "batch, $fault: no line '$line': $(cat "$WORK/out")"
  e2e_expect_stored "$next"
  for i in 1 3 4; do
    e2e_expect_label "$WORK/stack/disk$i.img" "${labels[$((i - 1))]}"
    e2e_expect_clean "$WORK/stack/disk$i.img"
  done
  if [[ $fault == second-write ]]; then
    cmp -s "$WORK/stack/disk2.img" "$WORK/disk2.before" || fail "batch: disk2 was not put back as it was"
  fi
  # Whatever the damaged disk holds, in either place, no other disk has it.
  for place in root boot; do
    for i in 1 2 3 4; do
      if [[ $place == root ]]; then e2e_label_of "$WORK/stack/disk$i.img"; else boot_label "$WORK/stack/disk$i.img"; fi
    done | grep -v -e '^$' -e '^NO NAME$' | sort | uniq -d | grep . && fail "batch, $fault: two disks carry one label"
  done
  echo "batch, I/O error on disk2 ($fault): $line; LASTVOL.NUM holds $next"
done

# An image that cannot be labeled keeps the label it carries, which the
# counter then never gives to another: here one a run stopped before its
# record line had put there, on an image since write-protected.
rm -rf "$WORK/stack" "$WORK/VOLSTAMP.CSV"
batch_images stack 3
mlabel -i "$WORK/stack/disk2.img" ::00000000002 || fail "mlabel"
chmod a-w "$WORK/stack/disk2.img"
printf '\x0b\x0000000000001' >"$WORK/LASTVOL.NUM"
batch_run -a "$WORK/stack"
batch_expect_status 1
grep -qxF "disk2.img 00000000002 failed: write-protected" "$WORK/out" || fail "carried label: $(cat "$WORK/out")"
e2e_expect_label "$WORK/stack/disk1.img" 00000000001
e2e_expect_label "$WORK/stack/disk2.img" 00000000002
e2e_expect_label "$WORK/stack/disk3.img" 00000000003
e2e_expect_stored 00000000004
echo "a failed image's own label 00000000002 went to no other image"
chmod u+w "$WORK/stack/disk2.img"

# LASTVOL.NUM that cannot be read: an I/O error, a refused open. The
# batch stops before its first image with status 1 and changes nothing.
rm -rf "$WORK/stack" "$WORK/VOLSTAMP.CSV"
batch_images stack 2
cp -r "$WORK/stack" "$WORK/stack.before"
for fault in "pread64:error=EIO:when=1" "openat:error=EACCES:when=2"; do
  printf '\x0b\x0000000000500' >"$WORK/LASTVOL.NUM"
  run_faulted "$WORK/LASTVOL.NUM" "$fault" "$VOLSTAMP" --batch -a "$WORK/stack"
  [[ $STATUS == 1 ]] || fail "unreadable LASTVOL.NUM ($fault): exit status $STATUS: $(cat "$WORK/out")"
  grep -qF "LASTVOL.NUM" "$WORK/out" || fail "unreadable LASTVOL.NUM ($fault): not named: $(cat "$WORK/out")"
  e2e_expect_stored 00000000500
  diff -r "$WORK/stack" "$WORK/stack.before" >/dev/null || fail "unreadable LASTVOL.NUM ($fault): an image was changed"
  [[ ! -s "$WORK/VOLSTAMP.CSV" ]] || fail "unreadable LASTVOL.NUM ($fault): the record has lines"
  echo "LASTVOL.NUM unreadable ($fault): stopped with 1: $(cat "$WORK/out")"
done
echo "failed label writes: ok"
