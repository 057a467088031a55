#!/usr/bin/env bash
# SIGINT in the middle of a batch (each flush slowed down, so that it is
# caught at work): the image being written is finished and saved, the
# batch ends with 130, and a rerun passes the labeled images by and goes on
# with the next image and the next number. A stop between the record line
# and the number (made here by putting LASTVOL.NUM one number back) leaves
# the last image labeled with the number LASTVOL.NUM holds: the rerun
# passes over that number. In the end no number is used twice, none
# skipped. A second batch on the same LASTVOL.NUM meanwhile refuses to
# start.
source "$(dirname "$0")/batch_lib.sh" "$1"

e2e_need_strace
batch_images stack 200

(cd "$WORK" && exec strace -f -o /dev/null -e trace=fdatasync -e inject=fdatasync:delay_exit=5000 \
  "$VOLSTAMP" --batch -a "$WORK/stack" >"$WORK/out" 2>"$WORK/err" </dev/null) &
tracer=$!
for ((i = 0; i < 400; i++)); do
  (($(wc -l <"$WORK/out") > 20)) && break
  sleep 0.05
done
batch=$(pgrep -P "$tracer" -x volstamp) || fail "no batch running under strace"
# A second batch on the same LASTVOL.NUM meanwhile touches nothing.
BATCH_STATUS=0
(cd "$WORK" && exec "$VOLSTAMP" --batch -a "$WORK/stack" >"$WORK/out2" 2>"$WORK/err2" </dev/null) || BATCH_STATUS=$?
[[ $BATCH_STATUS == 1 && ! -s "$WORK/out2" ]] || fail "second batch: status $BATCH_STATUS, $(cat "$WORK/out2")"
grep -q "process $batch" "$WORK/err2" || fail "second batch does not name the first: $(cat "$WORK/err2")"
kill -INT "$batch"
status=0
wait "$tracer" || status=$?
[[ $status == 130 ]] || fail "exit status $status after SIGINT; $(tail -2 "$WORK/out")"
done_count=$(grep -c ' ok$' "$WORK/out")
((done_count > 20 && done_count < 200)) || fail "$done_count images labeled before the stop"
last="disk$done_count.img"
[[ $(tail -1 "$WORK/out") == "volstamp: $done_count labeled (00000000001 to $(label_number "$done_count")), 0 already labeled, 0 failed; LASTVOL.NUM holds $(label_number $((done_count + 1))); stopped by SIGINT after $last: run again to go on" ]] ||
  fail "last line: $(tail -1 "$WORK/out")"
e2e_expect_label "$WORK/stack/$last" "$(label_number "$done_count")"
e2e_expect_label "$WORK/stack/disk$((done_count + 1)).img" ""
e2e_expect_stored "$(label_number $((done_count + 1)))"

# As if the batch had stopped between its record line and the number
# after the last image: LASTVOL.NUM still holds that image's number.
printf '\x0b\x00%s' "$(label_number "$done_count")" >"$WORK/LASTVOL.NUM"
batch_run -a "$WORK/stack"
batch_expect_status 0
[[ $(sed -n 1p "$WORK/out") == "volstamp: drive A: 200 images in $WORK/stack, $done_count already labeled; first label $(label_number $((done_count + 1))) (LASTVOL.NUM)" ]] ||
  fail "rerun began with $(sed -n 1p "$WORK/out")"
[[ $(sed -n "$((done_count + 1))p" "$WORK/out") == "$last already labeled $(label_number "$done_count")" ]] ||
  fail "the last labeled image: $(sed -n "$((done_count + 1))p" "$WORK/out")"
[[ $(sed -n "$((done_count + 2))p" "$WORK/out") == "disk$((done_count + 1)).img $(label_number $((done_count + 1))) ok" ]] ||
  fail "the first image left: $(sed -n "$((done_count + 2))p" "$WORK/out")"
e2e_expect_stored 00000000201

for ((i = 1; i <= 200; i++)); do e2e_expect_label "$WORK/stack/disk$i.img" "$(label_number "$i")"; done
# Every image once with its number.
expected=()
for ((i = 1; i <= 200; i++)); do expected+=("$WORK/stack/disk$i.img $(label_number "$i") ok"); done
diff <(printf '%s\n' "${expected[@]}") <(record_lines | awk -F'","' '{ print $2, $5, substr($6, 1, length($6) - 1) }') >&2 ||
  fail "record"
echo "batch interrupt: ok"
