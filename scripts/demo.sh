#!/usr/bin/env bash
# demo.sh [build-dir] [--edition 11|10|8] [--object <ProgID>]...
# Installs what is missing, builds, registers the edition's library and the host stand-ins in the edition's
# demo prefix and runs the demo host, which loads Mendpane the way the host does. With a display (DISPLAY
# set) the windows wait for a person; without one it runs on a private Xvfb screen, unattended, and saves
# its pictures into <build-dir>/demo-shots (demo-shots10, demo-shots8 for the other editions). The exit code
# is the demo host's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
edition=11
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --edition) edition=${2:-}; shift 2 || { echo "--edition needs 11, 10 or 8" >&2; exit 2; } ;;
    --edition=*) edition=${1#--edition=}; shift ;;
    --object) [ $# -ge 2 ] || { echo "--object needs a ProgID" >&2; exit 2; }; args+=("$1" "$2"); shift 2 ;;
    -*) args+=("$1"); shift ;;
    *) build=$1; shift ;;
  esac
done
case "$edition" in
  11) dll=Mendpane.dll; suffix="" ;;
  10|8) dll=Mendpane$edition.dll; suffix=$edition ;;
  *) echo "--edition takes 11, 10 or 8, not \"$edition\"" >&2; exit 2 ;;
esac
mkdir -p "$build"
build=$(cd "$build" && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$build"
. "$top/scripts/wine-env.sh"
bin=$build/bin
prefix=$build/wine/demo$suffix
hostdlls=$(cat "$build/host-dlls.txt" 2>/dev/null || true)
"$top/scripts/wine-prefix.sh" "$prefix" "$bin" "$dll" $hostdlls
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
  shots=$build/demo-shots$suffix
  mkdir -p "$shots"
  rm -f "$shots"/*.bmp "$shots"/*.png
fi
# Wine's desktop process keeps the display it started with: begin the run with a fresh one on this display.
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -w >/dev/null 2>&1 || true
cleanup() {
  "$top/scripts/wine-prefix.sh" --unregister "$prefix" "$bin" "$dll" $hostdlls || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
cd "$bin"
code=0
if [ -f demo_host.exe ]; then
  "$WINE" demo_host.exe ${shots:+--screenshots "$(winepath -w "$shots" 2>/dev/null || echo "$shots")"} ${args[@]+"${args[@]}"} ||
    code=$?
else
  echo "The demo host is not built yet."
  code=2
fi
if [ -n "$shots" ]; then echo "screenshots: $shots"; fi
exit $code
