#!/usr/bin/env bash
# check_demo_run.sh <folder> [--expect <text>]... -- <command...>
# Runs the demo host unattended (the command, with --screenshots <folder> added; the folder is emptied
# first) and fails when the host's exit code is not 0, when its output lacks an expected text, or when the
# pictures it says it saved are not the files in the folder: one PNG file for each (a picture written over
# another would leave fewer files than the count).
set -uo pipefail
folder=$1
shift
expect=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    --expect) expect+=("$2"); shift 2 ;;
    *) echo "check_demo_run.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
shift # --
rm -rf "$folder"
mkdir -p "$folder"
output=$(mktemp)
trap 'rm -f "$output"' EXIT
"$@" --screenshots "Z:$folder" | tr -d '\r' | tee "$output"
code=${PIPESTATUS[0]}
status=0
if [ "$code" -ne 0 ]; then
  echo "FAILED: the demo host ended with exit code $code"
  status=1
fi
for text in ${expect[@]+"${expect[@]}"}; do
  if ! grep -qF -- "$text" "$output"; then
    echo "FAILED: the output does not say \"$text\""
    status=1
  fi
done
said=$(sed -n 's/^demo host: \([0-9][0-9]*\) screenshot(s) saved.*/\1/p' "$output" | tail -n 1)
files=$(find "$folder" -maxdepth 1 -type f | wc -l)
pngs=0
for file in "$folder"/*; do
  [ -f "$file" ] || continue
  # Every picture is a PNG file: its signature, and the name to go with it.
  if [ "${file##*.}" = png ] && [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; then
    pngs=$((pngs + 1))
  else
    echo "FAILED: $(basename "$file") is not a PNG picture"
    status=1
  fi
done
if [ -z "$said" ]; then
  echo "FAILED: the demo host did not say how many pictures it saved"
  status=1
elif [ "$said" -ne "$files" ] || [ "$pngs" -ne "$files" ]; then
  echo "FAILED: the demo host says it saved $said picture(s); the folder holds $files file(s), $pngs of them PNG"
  status=1
elif [ "$files" -eq 0 ]; then
  echo "FAILED: no picture was saved"
  status=1
fi
exit $status
