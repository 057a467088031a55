#!/usr/bin/env bash
# One plain bash loop that writes a new label every round with every
# contender, each on its own image, in an order that rotates every round.
# Each contender's line runs here as written, straight from this shell: no
# contender pays for a shell of its own.
#
#   same_loop.sh OUT ROUNDS FIRST_NUMBER COMMAND.COM LABEL.COM FATLABEL SYNC \
#                IMG_INTERP IMG_FATSYNC IMG_LABEL IMG_FATLABEL IMG_NORECORD
#
# Round 0 is a warm-up (the images' blocks into the page cache) and is not
# reported. Writes one line per measured run to OUT, after the loop:
# "CONTENDER MICROSECONDS STATUS".
set -u
out=$1 rounds=$2 first=$3 command_com=$4 label_com=$5 fatlabel=$6 sync=$7
img_interp=$8 img_fatsync=$9 img_label=${10} img_fatlabel=${11} img_norecord=${12}

contenders=(interp fatsync label fatlabel norecord)
results=()

for ((r = 0; r <= rounds; r++)); do
  printf -v label '%011d' $((first + r))
  for ((k = 0; k < ${#contenders[@]}; k++)); do
    who=${contenders[(k + r) % ${#contenders[@]}]}
    t0=${EPOCHREALTIME/[.,]/}
    case $who in
      interp) VOLSTAMP_DRIVE_A=$img_interp "$command_com" "/C  LABEL.COM A:$label exit" ;;
      fatsync) "$fatlabel" "$img_fatsync" "$label" && "$sync" -f "$img_fatsync" ;;
      label) VOLSTAMP_DRIVE_A=$img_label "$label_com" "A:$label" exit ;;
      # The same without the line of the record of labels written.
      norecord) VOLSTAMP_RECORD= VOLSTAMP_DRIVE_A=$img_norecord "$label_com" "A:$label" exit ;;
      fatlabel) "$fatlabel" "$img_fatlabel" "$label" ;;
    esac
    status=$?
    t1=${EPOCHREALTIME/[.,]/}
    ((r > 0)) && results+=("$who $((t1 - t0)) $status")
    # Untimed: whatever a line left for later (plain fatlabel's data, the
    # file times that fdatasync leaves to the journal) is written out now,
    # so that no line pays for what the one before it left behind (all the
    # images live on one file system).
    "$sync" -f "$img_interp"
  done
done
printf '%s\n' "${results[@]}" >"$out"
