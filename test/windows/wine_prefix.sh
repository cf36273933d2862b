#!/bin/sh
# Creates the Wine prefix the tests run in, once, before any test uses it:
# tests that start together would race to create it and fail. The null
# graphics driver lets windows exist with no display. A prefix left half-made
# by an interrupted run is made again.
set -eu
prefix=$1
marker="$prefix/.trovik-ready"
[ -f "$marker" ] && exit 0

rm -rf -- "$prefix"
mkdir -p -- "$prefix"
export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wineboot --init
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
wineserver -w
touch -- "$marker"
