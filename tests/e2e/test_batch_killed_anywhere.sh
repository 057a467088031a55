#!/usr/bin/env bash
# A batch killed (SIGKILL: nothing is held, nothing finished) at random
# moments, run after run over one folder, then run to its end: after every
# kill no two images carry one label, and at the end every image carries
# its own number in order (none used twice, none skipped), LASTVOL.NUM
# holds the next one and the record agrees with the disks. The runs save
# their record lines and LASTVOL.NUM four images at a time or, by default,
# a group larger than the run gets to before it is killed.
source "$(dirname "$0")/batch_lib.sh" "$1"

readonly IMAGES=100 KILLS=${KILLS:-40}
batch_images stack "$IMAGES"

# The root entry of the 160 KB images (sector 3): its 11 bytes when it is
# a label entry, "" otherwise; one line per image, in order.
root_labels() {
  local i
  for ((i = 1; i <= IMAGES; i++)); do
    local entry
    entry=$(od -An -c -j 1536 -N 12 -w12 "$WORK/stack/disk$i.img" | tr -d ' ')
    if [[ ${entry:11} == '\b' ]]; then echo "${entry:0:11}"; else echo ""; fi
  done
}

expect_no_label_twice() {
  local twice
  twice=$(root_labels | grep -v '^$' | sort | uniq -d | head -3)
  [[ -z $twice ]] || fail "$1: two images carry $twice"
}

# Every flush is held back 2 ms (by strace), so that the images go at an
# even pace and each kill lands within two images' work of the start of
# the run: on an image's flush, the group's record lines or LASTVOL.NUM,
# or between them. Run after run, the folder is labeled a little further.
e2e_need_strace
slowed() {
  strace -f -o /dev/null -e trace=fdatasync -e inject=fdatasync:delay_exit=2000 "$@"
}
microseconds() { echo $(($(date +%s%N) / 1000)); }
cp -r "$WORK/stack" "$WORK/timing"
mkdir "$WORK/timing-home"
sync -f "$WORK"
started=$(microseconds)
(cd "$WORK/timing-home" && slowed "$VOLSTAMP" --batch -a "$WORK/timing" >/dev/null 2>&1 </dev/null) || fail "the timing batch failed"
whole_us=$(($(microseconds) - started))
started=$(microseconds)
(cd "$WORK/timing-home" && slowed "$VOLSTAMP" --batch -a "$WORK/timing" >/dev/null 2>&1 </dev/null) || fail "the timing rerun failed"
start_us=$(($(microseconds) - started))
image_us=$(((whole_us - start_us) / IMAGES + 1))
rm -rf "$WORK/timing" "$WORK/timing-home"

kills=0
for ((k = 0; k < KILLS; k++)); do
  group=$((k % 2 == 0 ? 4 : 64))
  (cd "$WORK" && VOLSTAMP_BATCH_GROUP=$group exec strace -f -o /dev/null -e trace=fdatasync \
    -e inject=fdatasync:delay_exit=2000 "$VOLSTAMP" --batch -a "$WORK/stack" >>"$WORK/runs" 2>&1 </dev/null) &
  tracer=$!
  delay_us=$((start_us + (RANDOM * 32768 + RANDOM) % (2 * image_us)))
  sleep "$(printf '%d.%06d' $((delay_us / 1000000)) $((delay_us % 1000000)))"
  if batch=$(pgrep -P "$tracer" -x volstamp) && kill -KILL "$batch" 2>/dev/null; then kills=$((kills + 1)); fi
  wait "$tracer" 2>/dev/null || true
  expect_no_label_twice "after kill $k"
done

batch_run -a "$WORK/stack"
batch_expect_status 0
expect_no_label_twice "at the end"
n=1
while read -r label; do
  [[ $label == "$(label_number $n)" ]] || fail "disk$n.img carries '$label', want $(label_number $n)"
  n=$((n + 1))
done < <(root_labels)
for i in 1 $((IMAGES / 2)) "$IMAGES"; do
  e2e_expect_label "$WORK/stack/disk$i.img" "$(label_number "$i")"
  e2e_expect_clean "$WORK/stack/disk$i.img"
done
e2e_expect_stored "$(label_number $((IMAGES + 1)))"
# The last line the record has for each image is an ok line with the label
# the image carries.
for ((i = 1; i <= IMAGES; i++)); do
  last=$(grep -F "\"$WORK/stack/disk$i.img\"" "$WORK/VOLSTAMP.CSV" | tail -1)
  [[ $last == *",\"$(label_number "$i")\",\"ok\"" ]] || fail "the record's last line for disk$i.img: $last"
done
# A group size that is no number of images is a usage error.
for wrong in 0 4097 x 1e3 ""; do
  BATCH_STATUS=0
  (cd "$WORK" && VOLSTAMP_BATCH_GROUP=$wrong exec "$VOLSTAMP" --batch -a "$WORK/stack" >"$WORK/out" 2>"$WORK/err" </dev/null) ||
    BATCH_STATUS=$?
  [[ $BATCH_STATUS == 2 ]] && grep -qF "VOLSTAMP_BATCH_GROUP" "$WORK/err" ||
    fail "VOLSTAMP_BATCH_GROUP='$wrong': status $BATCH_STATUS: $(cat "$WORK/err")"
done
echo "batch killed $kills times at random (start $((start_us / 1000)) ms, $image_us us an image): every image its own number, the record agrees"
