#!/usr/bin/env bash
# make deb: the Debian package CPack makes from the install rules (see
# deb.cmake), then the one control field CPack cannot write: Built-Using,
# naming the glibc linked into the static commands (from the libc6-dev
# installed), so that a rebuild for a glibc fix reaches them.
#   make_deb.sh BUILD_DIR [OUT_DIR]   prints the package's path
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
out=${2:-$build}
mkdir -p "$out"
out=$(cd "$out" && pwd)

log="$out/cpack.log"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$log")
[[ -n $deb && -f $deb ]] || { echo "make_deb.sh: cpack named no package" >&2; cat "$log" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dpkg-deb -R "$deb" "$stage/root"
static=0
while IFS= read -r -d '' file; do
  file -b "$file" | grep -qE 'static-pie linked|statically linked' && static=1
done < <(find "$stage/root" -type f -perm -u+x -print0)
if ((static)); then
  glibc=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' libc6-dev 2>/dev/null) || {
    echo "make_deb.sh: the package holds statically linked programs, but libc6-dev is not installed" \
      "to name the glibc in them (apt-get install libc6-dev)" >&2
    exit 1
  }
  sed -i "/^Depends:/a Built-Using: $glibc" "$stage/root/DEBIAN/control"
fi
dpkg-deb --root-owner-group -Zxz --build "$stage/root" "$deb" >/dev/null
echo "$deb"
