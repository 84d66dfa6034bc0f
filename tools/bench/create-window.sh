#!/usr/bin/env bash
# Create-archive window benchmarks on a virtual display:
#  1. start-up: from starting `morvel` without a file to its window being
#     mapped, against `morvel ONE.zip` (the extraction window of a one-file
#     archive) to its window being mapped; medians of alternating runs;
#  2. a drop of many files on the window (10,000 and 40,000 paths by default):
#     wall time until the toolkit has handled the drop, and the CPU time.
#
# Environment:
#   MORVEL         morvel binary (default: build/src/app/morvel of this checkout)
#   BENCH_TOOLS    folder of mv_window_probe and mv_drop_timing (default: build/tools)
#   BENCH_DIR      work folder (default: a new temporary folder, removed at the end)
#   BENCH_RUNS     start-up runs per window (default 7)
#   BENCH_DROPS    drop sizes (default "10000 40000")
#
# Targets: create-window start / extraction-window start <= 1.20; 40,000 paths
# well under a second, and the time per path about the same for both sizes.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bench_name=create-window.sh
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$here/common.sh"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

morvel=${MORVEL:-$root/build/src/app/morvel}
tools=${BENCH_TOOLS:-$root/build/tools}
runs=${BENCH_RUNS:-7}
drops=${BENCH_DROPS:-10000 40000}
start_target=1.20

for program in "$morvel" "$tools/mv_window_probe" "$tools/mv_drop_timing"; do
  if [ ! -x "$program" ]; then
    log "no $program (build the targets morvel mv_window_probe mv_drop_timing)"
    exit 1
  fi
done
make_work_dir
bench=$work/create-window
mkdir -p "$bench"

# Preferences of the benchmark's own: nothing is handed to a file manager.
export XDG_CONFIG_HOME=$bench/config
mkdir -p "$XDG_CONFIG_HOME/morvel"
printf 'ExtractRevealFinder=0\nExtractRoot=%s\n' "$bench" >"$XDG_CONFIG_HOME/morvel/morvel.conf"

# One file of 32 MiB of random bytes, stored: the extraction window stays up
# for a moment after it is mapped, so that the probe sees it every time.
python3 - "$bench/one.zip" <<'PY'
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    z.writestr("one.bin", os.urandom(32 * 1024 * 1024))
PY

# Milliseconds until the window was mapped, from one probe run; empty when the
# window went before the probe saw it.
mapped_ms() {
  "$tools/mv_window_probe" "$@" | sed -n 's/^mapped_ms=//p'
}

median() {
  sort -n | awk '{v[NR]=$1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'
}

# The extraction window's title names the archive.
extract_title='正在解压“one.zip”'
create_times=()
extract_times=()
for ((i = 0; i < runs; i++)); do
  rm -rf "$bench/one"
  # Alternate which window goes first, so that a warm cache favours neither.
  if ((i % 2)); then
    extract_times+=("$(mapped_ms --title "$extract_title" --no-close -- "$morvel" "$bench/one.zip")")
    create_times+=("$(mapped_ms -- "$morvel")")
  else
    create_times+=("$(mapped_ms -- "$morvel")")
    extract_times+=("$(mapped_ms --title "$extract_title" --no-close -- "$morvel" "$bench/one.zip")")
  fi
done
create=$(printf '%s\n' "${create_times[@]}" | grep . | median)
extract=$(printf '%s\n' "${extract_times[@]}" | grep . | median)
ratio=$(awk -v a="$create" -v b="$extract" 'BEGIN {printf "%.2f", a / b}')
mark=$(awk -v r="$ratio" -v t="$start_target" 'BEGIN {print (r > t) ? " MISSED" : ""}')

echo "| window | start to mapped, median ms |"
echo "|---|---|"
echo "| create-archive (no file) | $create |"
echo "| extraction (one-file zip) | $extract |"
echo "| ratio | $ratio$mark |"
echo

echo "| paths dropped | wall ms | CPU ms | CPU µs per path |"
echo "|---|---|---|---|"
# shellcheck disable=SC2086
"$tools/mv_drop_timing" "$bench/files" $drops 2>/dev/null |
  awk '{for (i = 1; i <= NF; i++) {split($i, kv, "="); v[kv[1]] = kv[2]}
        printf "| %d | %.0f | %.0f | %.1f |\n", v["count"], v["settle_ms"], v["cpu_ms"], v["cpu_ms"] * 1000 / v["count"]}'
