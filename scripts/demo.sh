#!/usr/bin/env bash
# demo.sh [build-dir]: installs what is missing, builds, registers the library and the host stand-ins in the
# demo prefix and runs the demo host, which loads Mendpane the way the host does. Without a display it runs on
# a private Xvfb screen and saves screenshots into <build-dir>/demo-shots.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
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
  export DISPLAY=:87
  Xvfb "$DISPLAY" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
  shots=$build/demo-shots
  mkdir -p "$shots"
fi
cleanup() {
  "$top/scripts/wine-prefix.sh" --unregister "$prefix" "$bin" Mendpane.dll $hostdlls || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
cd "$bin"
if [ -f demo_host.exe ]; then
  "$WINE" demo_host.exe ${shots:+--screenshots "$(winepath -w "$shots" 2>/dev/null || echo "$shots")"} "$@"
else
  echo "The demo host is not built yet."
fi
[ -n "$shots" ] && echo "screenshots: $shots"
