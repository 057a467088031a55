#!/usr/bin/env bash
# The Debian package, made as `make deb` makes it, judged by what it holds:
# its name from its own fields, its version that of the program in it, of
# its changelog and manual page, and of the commit it was built from; every
# shared library a program in it needs comes from a package it depends on;
# Built-Using names the glibc linked into its static programs; every file
# is listed in md5sums with its sum, owned by root, its programs stripped,
# without .comment, hardened (bind now, stack protector, fortified calls).
# Unpacked, it labels a disk through its own bundled commands.
source "$(dirname "$0")/deb_lib.sh" "$1"

field() { dpkg-deb -f "$DEB" "$1"; }
version=$(field Version) arch=$(field Architecture) package=$(field Package)
[[ $arch == "$(dpkg --print-architecture)" ]] || fail "Architecture: $arch"
[[ ${DEB##*/} == "${package}_${version}_${arch}.deb" ]] || fail "package name ${DEB##*/}"
[[ $(field Maintainer) == *"<"*@*">" && -n $(field Description) ]] || fail "control: $(dpkg-deb -f "$DEB")"

dpkg-deb -x "$DEB" "$WORK/root"
dpkg-deb -e "$DEB" "$WORK/control"
root="$WORK/root"

# One version everywhere, and the commit's own when built from git.
[[ $("$root/usr/bin/volstamp" --version) == "volstamp $version" ]] ||
  fail "--version: '$("$root/usr/bin/volstamp" --version)', package $version"
[[ $(zcat "$root/usr/share/doc/volstamp/changelog.gz" | head -1) == "volstamp ($version) "* ]] ||
  fail "changelog: $(zcat "$root/usr/share/doc/volstamp/changelog.gz" | head -1)"
[[ $(zcat "$root/usr/share/man/man1/volstamp.1.gz" | head -1) == ".TH VOLSTAMP 1 "*" \"volstamp $version\" "* ]] ||
  fail "manual page: $(zcat "$root/usr/share/man/man1/volstamp.1.gz" | head -1)"
if commit=$(git -C "$SOURCE" rev-parse --short HEAD 2>/dev/null) &&
  ! git -C "$SOURCE" describe --tags --exact-match >/dev/null 2>&1; then
  [[ $version == *+git*."$commit" ]] || fail "version $version is not that of commit $commit"
fi

# The programs: ELF files, every other file plain data.
programs=() dynamic=() static=()
while IFS= read -r -d '' f; do
  kind=$(file -b "$f")
  [[ $kind == ELF* ]] || continue
  programs+=("$f")
  if [[ $kind == *"static-pie linked"* || $kind == *"statically linked"* ]]; then static+=("$f"); else dynamic+=("$f"); fi
done < <(find "$root" -type f -print0)
((${#programs[@]} >= 4)) || fail "programs in the package: ${programs[*]}"

# Depends covers every library the dynamic programs need.
depends=$(field Depends)
for f in "${dynamic[@]}"; do
  for lib in $(readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    # (awk reads to the end: a reader that stops early would end ldconfig
    # by SIGPIPE, which pipefail takes for a failure.)
    path=$(ldconfig -p | awk -v lib="$lib" '$1 == lib && !found { print $NF; found = 1 }')
    [[ -n $path ]] || fail "${f#"$root"}: $lib is not installed here"
    owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | sed -n '1s/:.*//p') ||
      owner=$(dpkg -S "$path" | sed -n '1s/:.*//p')
    [[ " ${depends//,/ } " == *" $owner "* ]] || fail "${f#"$root"} needs $lib of $owner, not in Depends: $depends"
  done
done
# Built-Using: the glibc the static programs hold.
if ((${#static[@]})); then
  glibc=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' libc6-dev)
  [[ $(field Built-Using) == "$glibc" ]] || fail "Built-Using '$(field Built-Using)', static programs hold $glibc"
else
  [[ -z $(field Built-Using) ]] || fail "Built-Using without static programs"
fi

# Every program stripped, without .comment, hardened.
for f in "${programs[@]}"; do
  sections=$(readelf -S --wide "$f")
  grep -qE '\.symtab|\.debug_|\.comment' <<<"$sections" && fail "${f#"$root"}: not stripped: $sections"
  readelf -d "$f" | grep -qE 'BIND_NOW|FLAGS_1.*NOW' || fail "${f#"$root"}: not linked with -z now"
done
for f in "${dynamic[@]}"; do
  symbols=$(readelf --dyn-syms --wide "$f")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "${f#"$root"}: no stack protector"
  grep -qE '__[a-z_]*_chk@' <<<"$symbols" || fail "${f#"$root"}: no fortified calls"
done

# md5sums lists every file with its sum; root owns everything; directories
# drwxr-xr-x, programs -rwxr-xr-x, other files -rw-r--r--.
(cd "$root" && md5sum -c --quiet "$WORK/control/md5sums") || fail "md5sums do not match"
[[ $(find "$root" -type f | wc -l) == $(wc -l <"$WORK/control/md5sums") ]] || fail "md5sums do not list every file"
listing=$(dpkg-deb -c "$DEB")
bad=$(awk '$2 != "root/root" || ($1 ~ /^d/ && $1 != "drwxr-xr-x") || ($1 ~ /^-/ && $1 != "-rwxr-xr-x" && $1 != "-rw-r--r--")' \
  <<<"$listing")
[[ -z $bad ]] || fail "owners or modes: $bad"
executables=$(awk '$1 == "-rwxr-xr-x" { sub(/^\./, "", $6); print $6 }' <<<"$listing" | sort)
[[ $executables == "$(printf '%s\n' "${programs[@]#"$root"}" | sort)" ]] || fail "executable files that are no program: $executables"

e2e_expect_installed "$root/usr"
e2e_label_with_installed "$root/usr"
echo "deb: ok ($(stat -c %s "$DEB") bytes, $version, Depends: $depends)"
