# shellcheck shell=bash
# Debian 12 chroots for building and trying the packages, made by
# debootstrap from the mirror the machine's apt is set up for, and kept under
# /var/cache/trovik between runs. Each use gets a writable layer of its own
# over the kept chroot, which ends with it: every build starts from the same
# chroot, and nothing a build does stays. Sourced after lib.sh; needs root.

# TROVIK_CACHE: where they are kept, with the packages their installs fetch.
TROVIK_CACHE=${TROVIK_CACHE:-/var/cache/trovik}
TROVIK_CHROOT_CACHE=$TROVIK_CACHE/chroots

# The archive of Debian 12's main component, as apt reads its own sources, so
# that a mirror-only network or a company's own mirror is used as apt uses it.
debian_mirror() {
  local field mirror
  for field in Release Codename; do
    mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Identifier: Packages' \
      "$field: bookworm" 'Component: main' | head -1)
    [ -n "$mirror" ] && { echo "$mirror"; return 0; }
  done
  echo "apt's sources name no archive of bookworm main for debootstrap" >&2
  return 1
}

# chroot_layered <chroot> <scratch> <command>...: runs the command in a mount
# namespace of its own, in which <scratch>/root is <chroot> with the writable
# layer <scratch>/upper over it, and /proc and /dev are mounted inside it.
# The mounts end with the command; <chroot> is never written.
chroot_layered() {
  local base=$1 scratch=$2
  shift 2
  mkdir -p "$scratch/upper" "$scratch/work" "$scratch/root"
  unshare --mount --propagation private -- bash -euc '
    base=$1 scratch=$2
    shift 2
    mount -t overlay overlay \
      -o "lowerdir=$base,upperdir=$scratch/upper,workdir=$scratch/work" "$scratch/root"
    mount -t proc proc "$scratch/root/proc"
    mount --rbind /dev "$scratch/root/dev"
    exec "$@"' chroot_layered "$base" "$scratch" "$@"
}

# chroot_run <root> <command>...: the command inside <root> as root, with
# /proc and /dev mounted for it alone.
chroot_run() {
  local root=$1
  shift
  unshare --mount --propagation private -- bash -euc '
    root=$1
    shift
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
      DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@"' chroot_run "$root" "$@"
}

# chroot_minbase: prints the kept minbase chroot of Debian 12, made first
# where it is missing.
chroot_minbase() {
  local root=$TROVIK_CHROOT_CACHE/bookworm-minbase mirror
  if [ ! -e "$root/.complete" ]; then
    need_packages debootstrap
    mirror=$(debian_mirror)
    rm -rf "$root.new"
    mkdir -p "$TROVIK_CHROOT_CACHE"
    local log=$TROVIK_CHROOT_CACHE/debootstrap.log
    { debootstrap --variant=minbase bookworm "$root.new" "$mirror" &&
      chroot_run "$root.new" apt-get update -q; } >"$log" 2>&1 || { tail -20 "$log" >&2; return 1; }
    touch "$root.new/.complete"
    rm -rf "$root"
    mv "$root.new" "$root"
  fi
  echo "$root"
}

# The Build-Depends fields of <source>/debian/control, as they stand.
build_depends() {
  awk '/^$/ { exit } /^Build-(Depends|Conflicts)/ { keep = 1; print; next }
       /^[^ \t]/ { keep = 0 } keep' "$1/debian/control"
}

# chroot_for_building <source>: prints the kept chroot in which the source
# package <source> is built: the minbase chroot with build-essential and the
# source's Build-Depends installed and nothing else, and a user to build as.
# One is kept for the Build-Depends and this recipe; a change of either gets
# a new one. Runs at once make it one at a time.
chroot_for_building() {
  local source=$1 key root minbase lock
  key=$({ build_depends "$source"; declare -f chroot_minbase chroot_for_building; } |
    sha256sum | cut -c1-16)
  root=$TROVIK_CHROOT_CACHE/bookworm-build-$key
  mkdir -p "$TROVIK_CHROOT_CACHE"
  exec {lock}>"$TROVIK_CHROOT_CACHE/.lock"
  flock "$lock"
  if [ ! -e "$root/.complete" ]; then
    minbase=$(chroot_minbase)
    rm -rf "$root.new"
    cp -a "$minbase" "$root.new"
    rm "$root.new/.complete"
    mkdir -p "$root.new/tmp/depends/debian"
    cp "$source/debian/control" "$source/debian/changelog" "$root.new/tmp/depends/debian/"
    local log=$TROVIK_CHROOT_CACHE/build-depends.log
    {
      chroot_run "$root.new" apt-get install -y -q --no-install-recommends build-essential &&
        chroot_run "$root.new" apt-get build-dep -y -q --no-install-recommends /tmp/depends &&
        chroot_run "$root.new" apt-get clean &&
        chroot_run "$root.new" useradd --create-home builder
    } >"$log" 2>&1 || { tail -20 "$log" >&2; return 1; }
    rm -rf "$root.new/tmp/depends"
    build_depends "$source" >"$root.new/.complete"
    local kept
    for kept in "$TROVIK_CHROOT_CACHE"/bookworm-build-*; do  # for Build-Depends that are no more
      [ "$kept" = "$root.new" ] || rm -rf "$kept"
    done
    mv "$root.new" "$root"
  fi
  exec {lock}>&-
  echo "$root"
}
