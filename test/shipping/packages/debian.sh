#!/usr/bin/env bash
# Checks the Debian packages that `cpack --preset package` made: what each
# holds and depends on, that the shipped binaries are hardened and carry no
# run path, and that hosts build and run against the packages unpacked into
# a scratch root (never the machine's own /usr).
#   debian.sh <directory of the .deb files> <compiler>
set -euo pipefail
debs=$1
compiler=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=test/common/scratch.sh
. "$here/../../common/scratch.sh"
status=0
fail() { echo "$*"; status=1; }

arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
version=$(sed -n '1s/^trovik (\([^)]*\)).*/\1/p' "$here/../../../cmake/debian/changelog")
deb() { echo "$debs/${1}_${version}_$(dpkg --print-architecture).deb"; }

# package: files it must hold (paths under /usr)
declare -A holds=(
  [libtrovik1]="lib/$arch/libtrovik.so.1"
  [trovik-dialog]="libexec/trovik/trovik-dialog"
  [libtrovik-dev]="include/Trovik.h lib/$arch/libtrovik.so lib/$arch/libtrovik.a
    lib/$arch/cmake/Trovik/TrovikConfig.cmake lib/$arch/pkgconfig/trovik.pc"
  [trovik-shell]="bin/trovik-shell share/man/man1/trovik-shell.1.gz")
# package: extended regular expression its Depends must match
declare -A depends=(
  [libtrovik1]="^libc6 .*libstdc\+\+6"
  [trovik-dialog]="(^|, )libgtk-3-0 \("
  [libtrovik-dev]="^libtrovik1 \(= $version\)$"
  [trovik-shell]="^libtrovik1 \(>= $version\), libc6 ")

root=$work/root
for package in libtrovik1 trovik-dialog libtrovik-dev trovik-shell; do
  file=$(deb "$package")
  [ -f "$file" ] || { fail "$file: missing"; continue; }
  dpkg-deb -x "$file" "$root"
  listing=$(dpkg-deb -c "$file")
  for path in ${holds[$package]} share/doc/$package/copyright share/doc/$package/changelog.Debian.gz; do
    grep -q " \./usr/$path\( ->.*\)\?$" <<<"$listing" || fail "$package: no /usr/$path"
  done
  grep -Eq "${depends[$package]}" <<<"$(dpkg-deb -f "$file" Depends)" ||
    fail "$package: Depends '$(dpkg-deb -f "$file" Depends)' does not match '${depends[$package]}'"
done
# The library works without a desktop: no GUI library among its dependencies,
# and its dialog only recommended.
if grep -Eiq 'gtk|sdl|x11|xcb|wayland|trovik-dialog' <<<"$(dpkg-deb -f "$(deb libtrovik1)" Depends)"; then
  fail "libtrovik1: depends on a GUI library: $(dpkg-deb -f "$(deb libtrovik1)" Depends)"
fi
[ "$(dpkg-deb -f "$(deb libtrovik1)" Recommends)" = "trovik-dialog (= $version)" ] ||
  fail "libtrovik1: Recommends '$(dpkg-deb -f "$(deb libtrovik1)" Recommends)', not trovik-dialog (= $version)"
dpkg-deb --ctrl-tarfile "$(deb libtrovik1)" | tar -xO ./shlibs | grep -qx "libtrovik 1 libtrovik1 (>= $version)" ||
  fail "libtrovik1: no shlibs entry for libtrovik.so.1"
# The loader's cache is refreshed by dpkg's trigger alone; no package runs a
# script of its own.
dpkg-deb --ctrl-tarfile "$(deb libtrovik1)" | tar -xO ./triggers | grep -qx "activate-noawait ldconfig" ||
  fail "libtrovik1: does not activate the ldconfig trigger"
for package in libtrovik1 trovik-dialog libtrovik-dev trovik-shell; do
  scripts=$(dpkg-deb --ctrl-tarfile "$(deb "$package")" | tar -t | grep -E '/(pre|post)(inst|rm)$' || true)
  [ -z "$scripts" ] || fail "$package: maintainer scripts ${scripts//$'\n'/ }"
done
head -1 "$root/usr/share/doc/libtrovik1/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "libtrovik1: copyright is not in the machine-readable format"

# Lintian's errors and warnings fail, but for the warnings that stay:
#   initial-upload-closes-no-bugs: the first changelog entry closes no
#     Debian bug, as an upload to Debian's archive would (its ITP); these
#     packages are not uploaded there.
# Its other reports are printed. (Running as root, it says so; that line is
# left out.)
report=$(lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs \
  "$(deb libtrovik1)" "$(deb trovik-dialog)" "$(deb libtrovik-dev)" "$(deb trovik-shell)" 2>&1) ||
  fail "lintian reports errors or warnings"
grep -v 'root privileges' <<<"$report" || true

binaries=("$root/usr/lib/$arch/libtrovik.so.1" "$root/usr/libexec/trovik/trovik-dialog"
  "$root/usr/bin/trovik-shell")
"$here/../hardening/hardening.sh" "${binaries[@]}" || status=1
for binary in "${binaries[@]}"; do
  if readelf -d "$binary" | grep -E 'RPATH|RUNPATH'; then fail "$binary: has a run path"; fi
done

[ "$status" -eq 0 ] || exit 1
echo "packages: contents, dependencies, lintian, hardening as expected"

# trovik.pc names the system's own directories, which pkg-config leaves out
# of the flags; with the scratch root as sysroot it names them there.
pc() { env PKG_CONFIG_LIBDIR="$root/usr/lib/$arch/pkgconfig" pkg-config "$@" trovik | xargs; }
[ "$(pc --cflags)" = "" ] || fail "pkg-config --cflags trovik gives: $(pc --cflags)"
[ "$(pc --libs)" = "-ltrovik" ] || fail "pkg-config --libs trovik gives: $(pc --libs)"
[ "$status" -eq 0 ] || exit 1
echo "packaged trovik.pc: pkg-config recognises /usr/include and /usr/lib/$arch"

# Hosts built against the unpacked packages, and the packaged shell.
PKG_CONFIG_SYSROOT_DIR=$root "$here/../install/consumers.sh" "$root/usr" "$compiler" "$work"
out=$(echo 'set 7 1' | LD_LIBRARY_PATH="$root/usr/lib/$arch" \
  "$root/usr/bin/trovik-shell" 2>&1) || { echo "packaged trovik-shell failed: $out"; exit 1; }
echo "packaged trovik-shell: ran"
