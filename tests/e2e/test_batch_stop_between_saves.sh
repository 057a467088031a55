#!/usr/bin/env bash
# A batch killed between its two saves: the image is labeled and its record
# line written, but LASTVOL.NUM still holds that image's number. The rerun
# passes the image by as already labeled and does not give its number to
# the next one; nothing is overwritten, also past 32767, where the labels
# are 00000-32768 and on. The kill comes from strace at the Nth open of
# LASTVOL.NUM: three before the first image (checked, loaded, saved
# once), then one after each group of images saved together (one image
# each, or three: VOLSTAMP_BATCH_GROUP), the group's record lines in.
source "$(dirname "$0")/batch_lib.sh" "$1"

e2e_need_strace

# stop_after FOLDER N START GROUP: six images in FOLDER, LASTVOL.NUM holding
# START, saved GROUP images at a time (N a multiple of it), the batch killed
# when it saves the number after image N.
stop_after() {
  local folder="$WORK/$1" n=$2 start=$3 group=$4 i status=0
  rm -f "$WORK/VOLSTAMP.CSV"
  mkdir -p "$folder"
  for i in 1 2 3 4 5 6; do
    mkfs.fat -C -i "$(printf '3%02X%05X' "$n" "$i")" "$folder/disk$i.img" 160 >/dev/null || fail "mkfs.fat"
  done
  printf '\x0b\x00%s' "$start" >"$WORK/LASTVOL.NUM"
  # (The braces keep the shell's own "Killed" off the test's output.)
  { (cd "$WORK" && VOLSTAMP_BATCH_GROUP=$group exec strace -f -o /dev/null -P "$WORK/LASTVOL.NUM" -e trace=openat \
    -e inject=openat:signal=KILL:when=$((3 + n / group)) "$VOLSTAMP" --batch -a "$folder" >"$WORK/out" 2>"$WORK/err" </dev/null); } 2>/dev/null ||
    status=$?
  [[ $status == 137 ]] || fail "$1: the batch was not killed (status $status): $(cat "$WORK/out" "$WORK/err")"
  # The stop is where it was meant to be: N ok lines, the number not saved
  # (LASTVOL.NUM holds the number of the group's first image).
  [[ $(record_lines | grep -c '"ok"$') == "$n" ]] || fail "$1: $(record_lines | wc -l) record lines after the kill"
  stopped=$(e2e_label_of "$folder/disk$((n - group + 1)).img")
  e2e_expect_stored "$stopped"
  before=()
  for ((i = 1; i <= n; i++)); do before+=("$(e2e_label_of "$folder/disk$i.img")"); done

  batch_run -a "$folder"
  batch_expect_status 0
  [[ $(tail -1 "$WORK/out") == "volstamp: $((6 - n)) labeled ("*"), $n already labeled, 0 failed; LASTVOL.NUM holds "* ]] ||
    fail "$1: rerun summary: $(tail -1 "$WORK/out")"
  for ((i = 1; i <= n; i++)); do
    e2e_expect_label "$folder/disk$i.img" "${before[i - 1]}"
    grep -qx "disk$i.img already labeled ${before[i - 1]}" "$WORK/out" || fail "$1: disk$i not passed by: $(cat "$WORK/out")"
  done
  labels=$(for i in 1 2 3 4 5 6; do e2e_label_of "$folder/disk$i.img"; done)
  [[ $(grep -c . <<<"$labels") == 6 ]] || fail "$1: not every image labeled: $labels"
  [[ -z $(sort <<<"$labels" | uniq -d) ]] || fail "$1: one label on two disks: $(tr '\n' ' ' <<<"$labels")"
  for i in 1 2 3 4 5 6; do e2e_expect_clean "$folder/disk$i.img"; done
}

stop_after plain 3 00000000001 1
e2e_expect_label "$WORK/plain/disk4.img" 00000000004
e2e_expect_stored 00000000007
# At the wrap: LASTVOL.NUM holds 00000032767, which disk2 carries.
stop_after wrap 2 00000032766 1
e2e_expect_label "$WORK/wrap/disk2.img" 00000032767
e2e_expect_label "$WORK/wrap/disk3.img" 00000-32768
# Past it: LASTVOL.NUM holds 00000-32768, which gives no counter (G and C
# start at 00000000000 from it); disk1 keeps 00000032766.
stop_after past 3 00000032766 1
e2e_expect_label "$WORK/past/disk1.img" 00000032766
e2e_expect_label "$WORK/past/disk3.img" 00000-32768
e2e_expect_label "$WORK/past/disk4.img" 00000000000
grep -q "^volstamp: LASTVOL.NUM holds 00000-32768, a label past the counter's wrap; the labels start at 00000000000" "$WORK/err" ||
  fail "past the wrap, no warning: $(cat "$WORK/err")"
# Saved three at a time: killed after the first group's record lines, the
# rerun passes all three by.
stop_after grouped 3 00000000001 3
e2e_expect_label "$WORK/grouped/disk4.img" 00000000004
e2e_expect_stored 00000000007
echo "batch stop between saves: ok"
