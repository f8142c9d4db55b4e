#!/usr/bin/env bash
# bench.sh [--runs N] [--edition 11|10|8|all]: builds the library, the host stand-ins and the benchmarks in
# release form (build-bench/), registers them in a prefix of their own and prints, for each edition, the table
# of every figure as a ratio against the platform's floor (median of the runs and their spread) with its goal,
# then each edition's library size as installed and the size of its debug file kept beside it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-bench
runs=7
editions="11 10 8"
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --edition) [ "$2" = all ] || editions=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--edition 11|10|8|all]" >&2; exit 2 ;;
  esac
done
"$top/scripts/setup.sh" >/dev/null
if [ ! -f "$build/build.ninja" ]; then
  launcher=""
  command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release $launcher >/dev/null
fi
targets="BenchEmptyServer HostStandins HostWizardControls HostObjectControls RuvApplicationU"
for ed in $editions; do
  sfx=$ed; [ "$ed" = 11 ] && sfx=""
  targets="$targets Mendpane$sfx bench_mendpane$sfx"
done
CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top} cmake --build "$build" -j "${BENCH_JOBS:-4}" --target $targets
. "$top/scripts/wine-env.sh"
bin=$build/bin
hostdlls="HostStandins.dll HostWizardControls.dll HostObjectControls.dll"
status=0
for ed in $editions; do
  sfx=$ed; [ "$ed" = 11 ] && sfx=""
  prefix=$build/wine/bench$ed
  "$top/scripts/wine-prefix.sh" "$prefix" "$bin" "Mendpane$sfx.dll" $hostdlls
  echo
  echo "== Mendpane$sfx =="
  "$top/scripts/wine-run.sh" "$prefix" "$bin/bench_mendpane$sfx.exe" --runs "$runs" || status=1
  "$top/scripts/wine-prefix.sh" --unregister "$prefix" "$bin" "Mendpane$sfx.dll" $hostdlls || true
done
echo
echo "== library size as installed (debug information kept beside it) =="
printf '%-18s %12s %14s %12s\n' library installed "code+data" "debug file"
for ed in $editions; do
  sfx=$ed; [ "$ed" = 11 ] && sfx=""
  dll=$bin/Mendpane$sfx.dll
  sections=$(x86_64-w64-mingw32-size "$dll" | awk 'NR==2 {print $1 + $2 + $3}')
  debug=0; [ -f "$dll.debug" ] && debug=$(stat -c %s "$dll.debug")
  printf '%-18s %12s %14s %12s\n' "Mendpane$sfx.dll" "$(stat -c %s "$dll")" "$sections" "$debug"
done
exit $status
