#!/usr/bin/env bash
# demo.sh [build-dir]: installs what is missing, builds, registers the library and the host stand-ins in the
# demo prefix and runs the demo host, which loads Mendpane the way the host does. Without a display it runs on
# a private Xvfb screen and saves screenshots into <build-dir>/demo-shots.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
mkdir -p "$build"
build=$(cd "$build" && pwd)
[ $# -gt 0 ] && shift
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$build"
. "$top/scripts/wine-env.sh"
bin=$build/bin
prefix=$build/wine/demo
hostdlls=$(cat "$build/host-dlls.txt" 2>/dev/null || true)
"$top/scripts/wine-prefix.sh" "$prefix" "$bin" Mendpane.dll $hostdlls
export WINEPREFIX=$prefix
# The demo shows real windows: use the X11 driver, not the null one the tests use.
"$WINE" reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1 || true
xvfb_pid=""
shots=""
if [ -z "${DISPLAY:-}" ]; then
  # A private screen on the first free display number.
  n=87
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  export DISPLAY=:$n
  Xvfb "$DISPLAY" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in 1 2 3 4 5 6 7 8 9 10; do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.5; done
  shots=$build/demo-shots
  mkdir -p "$shots"
  rm -f "$shots"/*.bmp "$shots"/*.png
fi
# Wine's desktop process keeps the display it started with: begin the run with a fresh one on this display.
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -w >/dev/null 2>&1 || true
cleanup() {
  "$top/scripts/wine-prefix.sh" --unregister "$prefix" "$bin" Mendpane.dll $hostdlls || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
cd "$bin"
if [ -f demo_host.exe ]; then
  "$WINE" demo_host.exe ${shots:+--screenshots "$(winepath -w "$shots" 2>/dev/null || echo "$shots")"} "$@"
else
  echo "The demo host is not built yet."
fi
if [ -n "$shots" ]; then echo "screenshots: $shots"; fi
