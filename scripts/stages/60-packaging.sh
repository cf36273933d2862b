# The Debian packages as a distribution makes them: built from the source
# package in a clean chroot twice and compared (scripts/debian-build), tried
# by autopkgtest against the installed packages in a minimal Debian 12
# chroot, then workflow package: lintian on the .changes, what each package
# holds and depends on, hosts against the packages unpacked, and the ABI of
# libtrovik.so.1 against its committed baseline. The chroots are kept under
# /var/cache/trovik (scripts/chroot.sh), which makes a later run faster.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
. "$TROVIK_ROOT/scripts/chroot.sh"
cd "$TROVIK_ROOT"

started=$SECONDS
need_packages debootstrap git dpkg-dev autopkgtest lintian abigail-tools file binutils pkg-config
debs=$TROVIK_ROOT/build/debian
scripts/debian-build "$debs"

step "autopkgtest, in a minimal Debian 12 chroot"
tested=$SECONDS
layer=$(mktemp -d)
trap 'rm -rf "$layer"' EXIT
# The testbed's downloads are kept too, so that its installs fetch each
# package once.
archives=$TROVIK_CACHE/apt-archives
mkdir -p "$archives"
version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
packages=()
for package in libtrovik1 trovik-dialog libtrovik-dev trovik-shell; do
  packages+=("$debs/${package}_${version}_$arch.deb")
done
status=0
chroot_layered "$(chroot_minbase)" "$layer" bash -euc '
  mount --bind "$1" "$2/root/var/cache/apt/archives"
  shift 2
  exec "$@"' autopkgtest "$archives" "$layer" \
  autopkgtest --output-dir "$layer/results" "${packages[@]}" "$debs/trovik_$version.dsc" \
  -- chroot "$layer/root" >"$layer/autopkgtest.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -60 "$layer/autopkgtest.log"
  echo "autopkgtest failed (status $status)" >&2
  exit 1
fi
for output in "$layer"/results/*-stdout; do
  sed "s|^|${output##*/}: |" "$output"
done
cat "$layer/results/summary"
echo "autopkgtest: $((SECONDS - tested)) s"

cmake --workflow --preset package
echo "package stage: $((SECONDS - started)) s"
