#!/usr/bin/env bash
# The package's changelog (Debian's format, one entry for this version)
# from the git log: each commit's subject, newest first, wrapped to 80
# columns. A tree without git gets an entry that names the release.
#   changelog.sh SOURCE_DIR VERSION DATE(YYYY-MM-DD) MAINTAINER > changelog
set -euo pipefail
source_dir=$1 version=$2 date=$3 maintainer=$4
export LC_ALL=C TZ=UTC

if [[ -n ${VOLSTAMP_GIT_CHECKOUT:-} ]]; then
  subjects=$(git -C "$source_dir" log --format=%s)
  when=$(git -C "$source_dir" log -1 --format=%cd --date='format-local:%a, %d %b %Y %H:%M:%S +0000')
else
  subjects="Release $version."
  when=$(date -u -d "$date" -R)
fi

echo "volstamp ($version) unstable; urgency=medium"
echo
while IFS= read -r subject; do
  [[ -n $subject ]] || continue
  fold -s -w 74 <<<"$subject" | sed 's/ *$//; 1s/^/  * /; 1!s/^/    /'
done <<<"$subjects"
echo
echo " -- $maintainer  $when"
