#!/usr/bin/env bash
# GUI benchmark: `morvel ARCHIVE` on a virtual display, from start to exit,
# against `mvarc extract` and `7z x` on the same archive, median of several
# runs; then one run on the many-small-files archive with the window's progress
# statistics on.
#
# Environment:
#   MORVEL            morvel binary (default: build/src/app/morvel of this checkout)
#   MVARC             mvarc binary (default: build/tools/mvarc of this checkout)
#   BENCH_DIR         work folder; the inputs that extract.sh caches there are
#                     reused (default: a new temporary folder, removed at the end)
#   BENCH_RUNS        runs per program and case (default 3)
#   BENCH_MIXED_MIB   size of extract.sh's mixed data set in MiB (default 512)
#   BENCH_SMALL_FILES number of files in the many-files case (default 20000)
#   BENCH_FALLBACK_MIB size of the stand-in archive made when extract.sh's
#                     mixed archive is not cached (default 64)
#
# Targets: morvel / mvarc and morvel / 7z wall time <= 1.10; rows that miss
# one are marked.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bench_name=gui.sh
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$here/common.sh"

# One virtual display for every run, so its start-up is not counted.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

morvel=${MORVEL:-$root/build/src/app/morvel}
mvarc=${MVARC:-$root/build/tools/mvarc}
runs=${BENCH_RUNS:-3}
mixed_mib=${BENCH_MIXED_MIB:-512}
small_files=${BENCH_SMALL_FILES:-20000}
fallback_mib=${BENCH_FALLBACK_MIB:-64}
time_target=1.10

if [ ! -x "$morvel" ]; then
  log "no morvel at $morvel (build it or set MORVEL)"
  exit 1
fi
if [ ! -x "$mvarc" ]; then
  log "no mvarc at $mvarc (build it or set MVARC)"
  exit 1
fi
require_tools
make_work_dir
gui=$work/gui
mkdir -p "$gui"

# Preferences of the benchmark's own: the finished folder is not handed to a
# file manager, which would outlive the measured process.
export XDG_CONFIG_HOME=$gui/config
mkdir -p "$XDG_CONFIG_HOME/morvel"
echo "ExtractRevealFinder=0" >"$XDG_CONFIG_HOME/morvel/morvel.conf"

# A stand-in for the mixed archive: half random, half repetitive text.
make_fallback() {
  local archive=$1 tree=$gui/fallback-tree
  rm -rf "$tree"
  mkdir -p "$tree"
  head -c $((fallback_mib / 2 * 1024 * 1024)) /dev/urandom >"$tree/random.bin"
  python3 - "$tree/text.txt" $((fallback_mib / 2 * 1024 * 1024)) <<'PY'
import random, sys
path, size = sys.argv[1], int(sys.argv[2])
rng = random.Random(size)
words = ["".join(rng.choices("etaoinshrdlu", k=rng.randint(2, 9))) for _ in range(3000)]
with open(path, "w") as out:
    written = 0
    while written < size:
        block = " ".join(rng.choices(words, k=100000))[: size - written]
        out.write(block)
        written += len(block)
PY
  (cd "$tree" && 7z a -bd -y -tzip -mx=5 "$archive.part" . >/dev/null)
  mv "$archive.part" "$archive"
  rm -rf "$tree"
}

make_small() {
  local archive=$1 tree=$gui/small-tree
  rm -rf "$tree"
  make_small_tree "$tree" "$small_files"
  (cd "$tree" && 7z a -bd -y -tzip -mx=5 "$archive.part" . >/dev/null)
  mv "$archive.part" "$archive"
  rm -rf "$tree"
}

# Inputs: extract.sh's cached archives when present, else stand-ins.
cases=()
for kind in zip -one-block.7z -blocks.7z; do
  case $kind in -*) input=$work/mixed-$mixed_mib$kind ;; *) input=$work/mixed-$mixed_mib.$kind ;; esac
  if [ -s "$input" ]; then
    cases+=("$input")
  fi
done
if [ "${#cases[@]}" -eq 0 ]; then
  log "extract.sh's $mixed_mib MiB archives are not in $work; using a $fallback_mib MiB stand-in"
  if [ ! -s "$gui/fallback-$fallback_mib.zip" ]; then
    make_fallback "$gui/fallback-$fallback_mib.zip"
  fi
  cases+=("$gui/fallback-$fallback_mib.zip")
fi
small=$work/small-$small_files.zip
if [ ! -s "$small" ]; then
  small=$gui/small-$small_files.zip
  if [ ! -s "$small" ]; then
    log "generating $small_files small files"
    make_small "$small"
  fi
fi

# morvel extracts beside the archive, so each run gets a link in a fresh folder.
# Prints "seconds kilobytes".
measure() {
  local program=$1 archive=$2 stats=$gui/stats run=$gui/run
  rm -rf "$run"
  mkdir -p "$run"
  ln -s "$archive" "$run/input.${archive##*.}"
  sync
  case $program in
    morvel) /usr/bin/time -f "%e %M" -o "$stats" "$morvel" "$run/input.${archive##*.}" ;;
    mvarc) /usr/bin/time -f "%e %M" -o "$stats" "$mvarc" extract "$run/input.${archive##*.}" "$run/input" >/dev/null ;;
    7z) /usr/bin/time -f "%e %M" -o "$stats" 7z x -bd -y "-o$run/input" "$run/input.${archive##*.}" >/dev/null ;;
  esac
  tail -n 1 "$stats"
}

check_same_output() {
  local archive=$1
  measure morvel "$archive" >/dev/null
  mv "$gui/run/input" "$gui/check-morvel"
  rm -rf "$gui/check-7z"
  7z x -bd -y "-o$gui/check-7z" "$archive" >/dev/null
  if ! diff -r -q "$gui/check-morvel" "$gui/check-7z" >/dev/null; then
    log "morvel and 7z disagree on $(basename "$archive")"
    exit 1
  fi
  rm -rf "$gui/check-morvel" "$gui/check-7z"
}

bench_case() {
  local archive=$1 run result program
  local -a programs=(morvel mvarc 7z)
  local -A times=()
  check_same_output "$archive"
  for ((run = 0; run < runs; run++)); do
    # Rotate which program goes first, so none always meets a warmer cache.
    for ((i = 0; i < ${#programs[@]}; i++)); do
      program=${programs[$(((i + run) % ${#programs[@]}))]}
      result=$(measure "$program" "$archive")
      times[$program]+="${result% *} "
    done
  done
  rm -rf "$gui/run"
  local mt at st
  mt=$(printf '%s\n' ${times[morvel]} | median)
  at=$(printf '%s\n' ${times[mvarc]} | median)
  st=$(printf '%s\n' ${times[7z]} | median)
  awk -v n="$(basename "$archive")" -v mt="$mt" -v at="$at" -v st="$st" -v tt="$time_target" 'BEGIN {
    ar = at > 0 ? mt / at : 0; sr = st > 0 ? mt / st : 0
    printf "%-24s %9.2f %9.2f %9.2f %7.2f %7.2f%s\n", n, mt, at, st, ar, sr, (ar > tt || sr > tt ? "  MISSED" : "")
  }'
}

log "$runs runs per program and case"
printf "%-24s %9s %9s %9s %7s %7s\n" case "morvel s" "mvarc s" "7z s" "/mvarc" "/7z"
for archive in "${cases[@]}"; do
  bench_case "$archive"
done
bench_case "$small"

# The window during a many-files extraction: progress events received, time
# spent handling them, longest wait of an event in the queue.
rm -rf "$gui/run"
mkdir -p "$gui/run"
ln -s "$small" "$gui/run/input.zip"
MORVEL_PROGRESS_STATS=1 "$morvel" "$gui/run/input.zip" 2>&1 | grep '^morvel progress' || true
rm -rf "$gui/run"
