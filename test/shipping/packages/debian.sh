#!/usr/bin/env bash
# Checks the Debian packages that scripts/debian-build made from debian/:
# lintian on the .changes, what each package holds and depends on, that the
# shipped binaries are hardened and carry no run path, and that hosts build
# and run against the packages unpacked into a scratch root (never the
# machine's own /usr).
#   debian.sh <directory of the .changes and .deb files> <compiler>
set -euo pipefail
debs=$1
compiler=$2
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../../.." && pwd)
# shellcheck source=test/common/scratch.sh
. "$here/../../common/scratch.sh"
status=0
fail() { echo "$*"; status=1; }

arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
upstream=${version%-*}
changes=$debs/trovik_${version}_$(dpkg --print-architecture).changes
[ -f "$changes" ] || { echo "$changes: missing; scripts/debian-build makes it"; exit 1; }
deb() { echo "$debs/${1}_${version}_$(dpkg --print-architecture).deb"; }
field() { dpkg-deb -f "$(deb "$1")" "$2"; }
control() { dpkg-deb --ctrl-tarfile "$(deb "$1")" | tar -xO "./$2"; }

# Lintian on the source and every binary package, its pedantic and
# informational tags included: none may be reported. A tag that does not
# apply is overridden in debian/, saying why. (Running as root, lintian says
# so; that line is left out.)
report=$(lintian --pedantic -I --fail-on error,warning,info,pedantic "$changes" 2>&1) ||
  fail "lintian reports tags"
grep -v 'root privileges' <<<"$report" || true
echo "lintian --pedantic -I $(basename "$changes"): $(grep -cv 'root privileges' <<<"$report" || true) tags"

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
  [trovik-shell]="(^|, )libtrovik1 \(>= $upstream\)(,|$)")
declare -A multi_arch=([libtrovik1]=same [trovik-dialog]=foreign [libtrovik-dev]=same
  [trovik-shell]=foreign)

root=$work/root
for package in libtrovik1 trovik-dialog libtrovik-dev trovik-shell; do
  file=$(deb "$package")
  [ -f "$file" ] || { fail "$file: missing"; continue; }
  dpkg-deb -x "$file" "$root"
  listing=$(dpkg-deb -c "$file")
  for path in ${holds[$package]} share/doc/$package/copyright share/doc/$package/changelog.Debian.gz; do
    grep -q " \./usr/$path\( ->.*\)\?$" <<<"$listing" || fail "$package: no /usr/$path"
  done
  grep -Eq "${depends[$package]}" <<<"$(field "$package" Depends)" ||
    fail "$package: Depends '$(field "$package" Depends)' does not match '${depends[$package]}'"
  [ "$(field "$package" Multi-Arch)" = "${multi_arch[$package]}" ] ||
    fail "$package: Multi-Arch '$(field "$package" Multi-Arch)', not ${multi_arch[$package]}"
  cmp -s "$root/usr/share/doc/$package/copyright" "$source/debian/copyright" ||
    fail "$package: its copyright is not debian/copyright"
done
# The library works without a desktop: no GUI library among its dependencies,
# and its dialog only recommended.
if grep -Eiq 'gtk|sdl|x11|xcb|wayland|trovik-dialog' <<<"$(field libtrovik1 Depends)"; then
  fail "libtrovik1: depends on a GUI library: $(field libtrovik1 Depends)"
fi
[ "$(field libtrovik1 Recommends)" = "trovik-dialog (= $version)" ] ||
  fail "libtrovik1: Recommends '$(field libtrovik1 Recommends)', not trovik-dialog (= $version)"
# Hosts' packages depend on the library from its symbols file: the symbols
# of debian/libtrovik1.symbols, there as C++ names that hold on every
# architecture, here as this architecture's. The shlibs file is for tools
# that read no symbols.
diff <(sed -n 's/^ (c++)"\(.*\)@Base" .*/\1/p' "$source/debian/libtrovik1.symbols" | sort -u) \
  <(control libtrovik1 symbols | sed -n 's/^ \(_Z[^@]*\)@Base .*/\1/p' | c++filt | sort -u) ||
  fail "libtrovik1: its symbols file does not name debian/libtrovik1.symbols' symbols"
control libtrovik1 shlibs | grep -qx "libtrovik 1 libtrovik1 (>= $upstream)" ||
  fail "libtrovik1: no shlibs entry for libtrovik.so.1"
# The loader's cache is refreshed by dpkg's trigger alone; no package runs a
# script of its own.
control libtrovik1 triggers | grep -qx "activate-noawait ldconfig" ||
  fail "libtrovik1: does not activate the ldconfig trigger"
for package in libtrovik1 trovik-dialog libtrovik-dev trovik-shell; do
  scripts=$(dpkg-deb --ctrl-tarfile "$(deb "$package")" | tar -t | grep -E '/(pre|post)(inst|rm)$' || true)
  [ -z "$scripts" ] || fail "$package: maintainer scripts ${scripts//$'\n'/ }"
done
# The packages' copyright file is the project's licence, word for word.
diff <(sed -n '/^Permission/,$p' "$source/LICENSE") \
  <(sed -n '/^License: Expat$/,$p' "$source/debian/copyright" | sed -n '/^ /p' | sed 's/^ //; s/^\.$//') ||
  fail "debian/copyright: its licence is not LICENSE's"

binaries=("$root/usr/lib/$arch/libtrovik.so.1" "$root/usr/libexec/trovik/trovik-dialog"
  "$root/usr/bin/trovik-shell")
"$here/../hardening/hardening.sh" "${binaries[@]}" || status=1
for binary in "${binaries[@]}"; do
  if readelf -d "$binary" | grep -E 'RPATH|RUNPATH'; then fail "$binary: has a run path"; fi
done

[ "$status" -eq 0 ] || exit 1
echo "packages: contents, dependencies, symbols, hardening as expected"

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
