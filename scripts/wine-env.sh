# Sourced by the other scripts: a quiet, prompt-free Wine.
# WINE may be set by the caller; the 64-bit loader is preferred (there is no 32-bit Wine here).
if [ -z "${WINE:-}" ]; then
  if [ -x /usr/lib/wine/wine64 ]; then WINE=/usr/lib/wine/wine64; else WINE=wine; fi
fi
if [ -z "${WINESERVER:-}" ]; then
  if [ -x /usr/lib/wine/wineserver64 ]; then WINESERVER=/usr/lib/wine/wineserver64
  elif [ -x /usr/lib/wine/wineserver ]; then WINESERVER=/usr/lib/wine/wineserver
  else WINESERVER=wineserver; fi
fi
export WINE WINESERVER
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH=win64
