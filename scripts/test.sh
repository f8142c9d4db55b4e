#!/usr/bin/env bash
# test.sh [build-dir]: installs what is missing, builds, and runs every test of all three editions.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
