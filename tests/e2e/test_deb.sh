#!/usr/bin/env bash
# The Debian package, made as `make deb` makes it: named
# volstamp_<version>_<arch>.deb, section utils, dependencies worked out from
# the binaries, exactly the program, its bundled commands, the image maker,
# the gzipped manual page and the copyright file under /usr, owned by root
# and stripped. Unpacked with dpkg-deb, it prints its version and labels a
# disk through its own bundled commands.
source "$(dirname "$0")/lib.sh" "$1"

cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" >"$WORK/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$WORK/cpack.log")"
debs=("$WORK"/out/*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "cpack made no single package: ${debs[*]}"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
version=$(field Version)
arch=$(field Architecture)
[[ $arch == "$(dpkg --print-architecture)" ]] || fail "Architecture: $arch"
[[ ${deb##*/} == "volstamp_${version}_${arch}.deb" ]] || fail "package name ${deb##*/}"
[[ $(field Package) == volstamp && $(field Section) == utils ]] || fail "control: $(dpkg-deb -f "$deb")"
[[ $(field Maintainer) == *"<"*@*">" ]] || fail "Maintainer: $(field Maintainer)"
[[ -n $(field Description) ]] || fail "no Description"
depends=$(field Depends)
[[ $depends == *libc6* ]] || fail "Depends '$depends' lacks libc6 (dpkg-shlibdeps missing? apt-get install dpkg-dev)"

# The files, their modes and owners; every directory drwxr-xr-x root/root.
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { print $1, $2, $6 }' <<<"$listing" | sort)
expected="-rw-r--r-- root/root ./usr/share/bash-completion/completions/volstamp
-rw-r--r-- root/root ./usr/share/doc/volstamp/copyright
-rw-r--r-- root/root ./usr/share/man/man1/volstamp.1.gz
-rwxr-xr-x root/root ./usr/bin/volstamp
-rwxr-xr-x root/root ./usr/libexec/volstamp/COMMAND.COM
-rwxr-xr-x root/root ./usr/libexec/volstamp/LABEL.COM
-rwxr-xr-x root/root ./usr/libexec/volstamp/mkfloppy"
[[ $files == "$expected" ]] || fail "package files:
$files"
dirs=$(awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root")' <<<"$listing")
[[ -z $dirs ]] || fail "directories: $dirs"

dpkg-deb -x "$deb" "$WORK/root"
prefix="$WORK/root/usr"
e2e_expect_installed "$prefix"
[[ $("$prefix/bin/volstamp" --version) == "volstamp $version" ]] ||
  fail "--version: '$("$prefix/bin/volstamp" --version)', package $version"
e2e_label_with_installed "$prefix"
echo "deb: ok ($(stat -c %s "$deb") bytes, Depends: $depends)"
