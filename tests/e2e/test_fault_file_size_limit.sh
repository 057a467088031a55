#!/usr/bin/env bash
# A file-size limit (ulimit -f) is a failed write, never the end of the
# program: SIGXFSZ is ignored and the write's EFBIG is treated as a full
# disk.
#  - Screens, limit 0: the first run cannot make LASTVOL.NUM, the save of
#    the terminate dialog cannot write it; each shows the full-disk prompt,
#    the program ends with the farewell line, status 0 and the terminal
#    restored.
#  - A batch with the record past the limit labels every image; it says
#    once that the record is not written, naming the limit.
#  - A batch with limit 0 cannot save LASTVOL.NUM: it says so and labels
#    nothing (status 1, no signal).
source "$(dirname "$0")/batch_lib.sh" "$1"
source "$(dirname "$0")/faults_lib.sh" "$1"

# Screens, limit 0, in a folder without LASTVOL.NUM.
mkdir "$WORK/zero"
e2e_start "sh -c 'cd \"$WORK/zero\" && ulimit -f 0 && exec $VOLSTAMP'"
e2e_wait_for "Please Insert Program Disk And Press Enter" 10
faults_expect_prompt "$PROMPT_DISK_FULL"
e2e_press_until Enter faults_hides "Please Insert Program Disk"
e2e_press_until Space e2e_shows "This application will expect to find the external DOS command"
e2e_press_until Enter e2e_shows "MAIN MENU"
e2e_keys S
e2e_wait_for "Continuing Label Sequence With 00000000001"
e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys S
e2e_wait_for "Please Insert Program Disk And Press Enter"
faults_expect_prompt "$PROMPT_DISK_FULL"
e2e_press_until Enter faults_hides "Please Insert Program Disk"
faults_expect_farewell
e2e_assert_terminal_restored
[[ ! -s "$WORK/zero/LASTVOL.NUM" ]] || fail "LASTVOL.NUM got bytes past a limit of 0"
echo "screens, limit 0: the full-disk prompt at start-up and at the save, farewell, terminal restored"

# A batch with the record past a 2 MB limit.
batch_images stack 3
truncate -s 3M "$WORK/VOLSTAMP.CSV"
BATCH_STATUS=0
(cd "$WORK" && ulimit -f 2048 && exec "$VOLSTAMP" --batch -a "$WORK/stack" >"$WORK/out" 2>"$WORK/err" </dev/null) ||
  BATCH_STATUS=$?
batch_expect_status 0
grep -q "3 labeled (00000000001 to 00000000003), 0 already labeled, 0 failed" "$WORK/out" || fail "batch output: $(cat "$WORK/out")"
[[ $(grep -c "record not written: .*VOLSTAMP.CSV: .*ulimit -f" "$WORK/err") == 1 ]] ||
  fail "the record's refusal, once, naming the limit: $(cat "$WORK/err")"
for i in 1 2 3; do e2e_expect_label "$WORK/stack/disk$i.img" "$(label_number "$i")"; done
e2e_expect_stored 00000000004
echo "batch, record past the limit: 3 labeled, the record's refusal said once"

# A batch with limit 0: LASTVOL.NUM cannot be saved.
rm -f "$WORK/LASTVOL.NUM" "$WORK/VOLSTAMP.CSV"
rm -rf "$WORK/stack" && batch_images stack 2
# Its output goes through a pipe, which the limit does not reach.
BATCH_STATUS=0
mkfifo "$WORK/output"
cat "$WORK/output" >"$WORK/out" &
(cd "$WORK" && ulimit -f 0 && exec "$VOLSTAMP" --batch -a "$WORK/stack" </dev/null >"$WORK/output" 2>&1) ||
  BATCH_STATUS=$?
wait $!
batch_expect_status 1
grep -q "LASTVOL.NUM: Disk full; nothing labeled" "$WORK/out" || fail "batch, limit 0: $(cat "$WORK/out")"
e2e_expect_label "$WORK/stack/disk1.img" ""
echo "batch, limit 0: LASTVOL.NUM refused, nothing labeled"
echo "file-size limit: ok"
