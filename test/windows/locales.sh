#!/bin/sh
# Makes the locales the hosts run under, into a directory of the build's own
# (given to Wine as LOCPATH), so that no system locale needs installing. Wine
# takes the ANSI code page from the locale: 1251, 1252, 932. A locale left
# half-made by an interrupted run is made again.
set -eu
dir=$1
mkdir -p -- "$dir"
for locale in ru_RU.CP1251 en_US.UTF-8 ja_JP.UTF-8; do
  [ -f "$dir/$locale/.trovik-ready" ] && continue
  rm -rf -- "${dir:?}/$locale"
  localedef -i "${locale%%.*}" -f "${locale#*.}" "$dir/$locale"
  touch -- "$dir/$locale/.trovik-ready"
done
