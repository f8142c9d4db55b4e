#!/usr/bin/env bash
# wine-prefix.sh [--unregister] <prefix> <bin-dir> [dll ...]
# Creates the prefix once (null display driver, no add-on prompts), then registers (or unregisters) the DLLs
# found in <bin-dir>. Registration is counted, so each register is paired with one unregister.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
mode=register
if [ "${1:-}" = "--unregister" ]; then mode=unregister; shift; fi
prefix=$1; bindir=$2; shift 2
mkdir -p "$prefix"
export WINEPREFIX=$(cd "$prefix" && pwd)
exec 9>"$WINEPREFIX.lock"
flock 9
if [ ! -f "$WINEPREFIX/.mendpane-ready" ]; then
  [ "$mode" = unregister ] && exit 0
  echo "creating Wine prefix $WINEPREFIX"
  "$WINE" wineboot -i >/dev/null 2>&1 || true
  "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  # Under Xvfb without a window manager, managed windows stall on every hide.
  "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  "$WINESERVER" -w || true
  touch "$WINEPREFIX/.mendpane-ready"
fi
# Wine's own fonts (its dialog face, the symbols of the caption buttons) come with the fonts package into
# Wine's data folder, where this Wine does not look for them: it finds fonts in the prefix's Fonts folder.
fonts=$WINEPREFIX/drive_c/windows/Fonts
if [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ]; then
  for font in /usr/share/wine/fonts/*; do
    [ -e "$fonts/$(basename "$font")" ] || ln -s "$font" "$fonts/"
  done
fi
cd "$bindir"
status=0
for dll in "$@"; do
  if [ ! -f "$dll" ]; then echo "missing $bindir/$dll" >&2; status=1; continue; fi
  if [ "$mode" = register ]; then
    "$WINE" regsvr32 /s "$dll" >/dev/null 2>&1 || { echo "regsvr32 $dll failed" >&2; status=1; }
  else
    "$WINE" regsvr32 /u /s "$dll" >/dev/null 2>&1 || true
  fi
done
exit $status
