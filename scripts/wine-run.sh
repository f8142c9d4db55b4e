#!/usr/bin/env bash
# wine-run.sh <prefix> <exe> [args...]: runs a Windows program in the given prefix, from the program's own
# folder (bare DLL names in the registry resolve there). The exit code is the program's.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
prefix=$1; exe=$2; shift 2
export WINEPREFIX=$(cd "$prefix" && pwd)
cd "$(dirname "$exe")"
# Each program runs on a desktop of its own: dialog tests running side by side in one prefix would
# otherwise take each other's activation and focus.
program=$(basename "$exe")
"$WINE" reg add "HKCU\\Software\\Wine\\AppDefaults\\$program\\Explorer" /v Desktop /d "${program%.*}" /f \
    >/dev/null 2>&1 || true
"$WINE" "$program" "$@"
