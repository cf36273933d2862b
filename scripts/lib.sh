# Shared by the project's scripts: installing what they need, and running a
# step with a heading. Sourced, not run.

TROVIK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TROVIK_JOBS=$(nproc 2>/dev/null || echo 2)

step() { printf '\n== %s\n' "$*"; }

# Installs the Debian packages that are missing, as root; otherwise prints the
# command to run and stops.
need_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run this, then start again:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  if [ -z "${TROVIK_APT_UPDATED:-}" ]; then
    apt-get -o DPkg::Lock::Timeout=600 update -q >/dev/null
    TROVIK_APT_UPDATED=1
  fi
  # Waits for another install to finish rather than failing on dpkg's lock.
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
    --no-install-recommends "${missing[@]}" >/dev/null
}

# What every build here needs.
need_build_tools() {
  need_packages cmake ninja-build g++ clang libclang-rt-14-dev lld llvm libgtest-dev pkg-config \
    libgtk-3-dev python3
}

# What the Windows cross build and its runs under Wine need: the linker is
# LLD 16's (cmake/windows-msvc.cmake says why). wine32 is an i386 package:
# its architecture must be known to dpkg first.
need_windows_tools() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "Wine's 32-bit loader needs the i386 architecture. Run this, then start again:" >&2
      echo "  sudo dpkg --add-architecture i386 && sudo apt-get update &&" \
        "sudo apt-get install -y wine wine32:i386" >&2
      exit 1
    fi
    dpkg --add-architecture i386
    unset TROVIK_APT_UPDATED  # the package lists must now include i386
  fi
  need_packages clang-tools-14 lld-16 llvm wine wine32:i386
}

# Where every test preset writes its JUnit report (CMakePresets.json), one
# file per preset, read by scripts/test for the closing total.
TROVIK_JUNIT_DIR=$TROVIK_ROOT/build/junit
