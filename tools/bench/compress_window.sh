#!/usr/bin/env bash
# Window compression benchmark: the create-archive window's Compress, from the
# press of the button to the end event (mv_compress_window_timing), against
# `mvarc compress` on the same tree, alternating the two, median of several
# runs per case; then one run per case with the window's progress statistics
# (events, time spent in their handlers, longest wait in the queue).
#
# Environment:
#   MVARC              mvarc binary (default: build/tools/mvarc of this checkout)
#   WINDOW_TIMING      window timer (default: build/tools/mv_compress_window_timing)
#   BENCH_DIR          work folder; the trees that compress.sh caches there are
#                      reused (default: a new temporary folder, removed at the end)
#   BENCH_RUNS         runs per program and case (default 3)
#   BENCH_MIXED_MIB    size of the mixed data set in MiB (default 512)
#   BENCH_SMALL_FILES  number of small files (default 20000)
#   BENCH_CASES        cases to run (default "zip-small 7z-small zip-mixed 7z-mixed")
#
# Target: window / mvarc time <= 1.05; rows that miss it are marked.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bench_name=compress_window.sh
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$here/common.sh"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

mvarc=${MVARC:-$root/build/tools/mvarc}
timing=${WINDOW_TIMING:-$(dirname "$mvarc")/mv_compress_window_timing}
runs=${BENCH_RUNS:-3}
mixed_mib=${BENCH_MIXED_MIB:-512}
small_files=${BENCH_SMALL_FILES:-20000}
cases=" ${BENCH_CASES:-zip-small 7z-small zip-mixed 7z-mixed} "
time_target=1.05

for binary in "$mvarc" "$timing"; do
  if [ ! -x "$binary" ]; then
    log "no $binary (build mvarc and mv_compress_window_timing, or set MVARC/WINDOW_TIMING)"
    exit 1
  fi
done
require_tools
make_work_dir

# Preferences of the benchmark's own: nothing is revealed in a file manager.
export XDG_CONFIG_HOME=$work/window-config
mkdir -p "$XDG_CONFIG_HOME/morvel"
echo "CompressRevealFinder=0" >"$XDG_CONFIG_HOME/morvel/morvel.conf"

cached_tree() {
  local tree=$1 generator=$2
  shift 2
  if [ -f "$tree.complete" ]; then
    return
  fi
  log "generating $(basename "$tree")"
  rm -rf "$tree"
  mkdir -p "$(dirname "$tree")"
  "$generator" "$tree" "$@"
  touch "$tree.complete"
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Milliseconds of one compression of tree $3 in format $2 by program $1.
measure() {
  local program=$1 format=$2 tree=$3 archive=$work/window-out.$2 start
  rm -f "$archive"
  case $program in
    mvarc)
      start=$(now_ms)
      "$mvarc" compress "$format" "$archive" "$tree" >/dev/null
      echo $(($(now_ms) - start)) ;;
    window)
      "$timing" "$format" "$archive" "$tree" 2>/dev/null | sed -n 's/^press_to_end_ms=//p' ;;
  esac
}

bench_case() {
  local name=$1 format=$2 tree=$3 run w m
  local -a window_ms=() mvarc_ms=()
  for run in $(seq "$runs"); do
    if [ $((run % 2)) -eq 1 ]; then
      w=$(measure window "$format" "$tree"); m=$(measure mvarc "$format" "$tree")
    else
      m=$(measure mvarc "$format" "$tree"); w=$(measure window "$format" "$tree")
    fi
    window_ms+=("$w"); mvarc_ms+=("$m")
  done
  w=$(printf '%s\n' "${window_ms[@]}" | median)
  m=$(printf '%s\n' "${mvarc_ms[@]}" | median)
  python3 - "$name" "$w" "$m" "$time_target" <<'PY'
import sys
name, w, m, target = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
ratio = w / m if m else float("inf")
print("%-20s %10.0f %10.0f %6.2f%s" % (name, w, m, ratio, "  MISS" if ratio > target else ""))
PY
}

stats_case() {
  local name=$1 format=$2 tree=$3 line
  line=$(MORVEL_PROGRESS_STATS=1 "$timing" "$format" "$work/window-out.$format" "$tree" 2>&1 >/dev/null |
    grep '^morvel progress' || true)
  printf "%-20s %s\n" "$name" "${line#morvel progress: }"
}

wanted() { [[ $cases == *" $1 "* ]]; }

mixed=$work/compress-mixed-$mixed_mib/mixed
small=$work/compress-small-$small_files/small
if wanted zip-mixed || wanted 7z-mixed; then cached_tree "$mixed" make_mixed_tree "$mixed_mib"; fi
if wanted zip-small || wanted 7z-small; then cached_tree "$small" make_small_tree "$small_files"; fi
log "$runs runs per program and case; load average $(cut -d' ' -f1-3 /proc/loadavg)"

printf "%-20s %10s %10s %6s\n" case "window ms" "mvarc ms" ratio
if wanted zip-small; then bench_case "zip ${small_files} files" zip "$small"; fi
if wanted 7z-small; then bench_case "7z ${small_files} files" 7z "$small"; fi
if wanted zip-mixed; then bench_case "zip ${mixed_mib}MiB mixed" zip "$mixed"; fi
if wanted 7z-mixed; then bench_case "7z ${mixed_mib}MiB mixed" 7z "$mixed"; fi

echo
echo "progress events of the window (one run each):"
if wanted zip-small; then stats_case "zip ${small_files} files" zip "$small"; fi
if wanted 7z-small; then stats_case "7z ${small_files} files" 7z "$small"; fi
if wanted zip-mixed; then stats_case "zip ${mixed_mib}MiB mixed" zip "$mixed"; fi
if wanted 7z-mixed; then stats_case "7z ${mixed_mib}MiB mixed" 7z "$mixed"; fi
rm -f "$work"/window-out.*
