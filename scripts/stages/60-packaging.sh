# What a Debian user installs: the packages made by CPack from the package
# preset's build, checked with lintian and by hosts built against them
# unpacked into a scratch root, and the ABI of libtrovik.so.1 against its
# committed baseline.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
cd "$TROVIK_ROOT"

need_packages lintian abigail-tools dpkg-dev file binutils pkg-config
cmake --workflow --preset package
