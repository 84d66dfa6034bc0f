#!/usr/bin/env bash
# Extraction benchmark: `mvarc extract` against `7z x` on the same archives, in
# one run, alternating the two programs, median of several runs per case.
#
# Environment:
#   MVARC             mvarc binary (default: build/tools/mvarc of this checkout)
#   BENCH_DIR         work folder; inputs are cached there between runs
#                     (default: a new temporary folder, removed at the end)
#   BENCH_RUNS        runs per program and case (default 5)
#   BENCH_MIXED_MIB   size of the mixed data set in MiB (default 512)
#   BENCH_SMALL_FILES number of small files in the many-files case (default 20000)
#
# Prints one table row per case: medians of wall time and peak resident memory
# of both programs and the ratios mvarc / 7z. Targets: time ratio <= 1.05,
# memory ratio <= 1.2; rows that miss one are marked.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

mvarc=${MVARC:-$root/build/tools/mvarc}
runs=${BENCH_RUNS:-5}
mixed_mib=${BENCH_MIXED_MIB:-512}
small_files=${BENCH_SMALL_FILES:-20000}
time_target=1.05
memory_target=1.2

if [ ! -x "$mvarc" ]; then
  echo "extract.sh: no mvarc at $mvarc (build it or set MVARC)" >&2
  exit 1
fi
for tool in 7z python3 /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "extract.sh: $tool is missing (scripts/install-deps installs it)" >&2
    exit 1
  fi
done

if [ -n "${BENCH_DIR:-}" ]; then
  work=$BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/morvel-bench-XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi

log() { echo "extract.sh: $*" >&2; }

# Text-like data: lines of words drawn from a fixed vocabulary, so that deflate
# and LZMA2 find about what they find in source code or logs.
write_text() {
  python3 - "$1" "$2" <<'PY'
import random, sys
path, size = sys.argv[1], int(sys.argv[2])
rng = random.Random(size)
letters = "etaoinshrdlucmfwypvbgkjqxz"
vocabulary = ["".join(rng.choices(letters, k=rng.randint(2, 10))) for _ in range(6000)]
weights = [1.0 / (rank + 1) for rank in range(len(vocabulary))]
written = 0
with open(path, "w") as out:
    while written < size:
        words = rng.choices(vocabulary, weights, k=200000)
        lines = [" ".join(words[i:i + 12]) for i in range(0, len(words), 12)]
        block = "\n".join(lines) + "\n"
        block = block[: size - written]
        out.write(block)
        written += len(block)
PY
}

# The mixed data set: half text-like, half random bytes, in files of at most
# 32 MiB, so that both the compressing and the storing paths of the decoders run.
make_mixed_tree() {
  local tree=$1 mib_each=32 remaining=$((mixed_mib / 2)) part=0
  mkdir -p "$tree/text" "$tree/binary"
  while [ "$remaining" -gt 0 ]; do
    local chunk=$((remaining < mib_each ? remaining : mib_each))
    write_text "$tree/text/part$part.txt" $((chunk * 1024 * 1024))
    head -c $((chunk * 1024 * 1024)) /dev/urandom >"$tree/binary/part$part.bin"
    remaining=$((remaining - chunk))
    part=$((part + 1))
  done
}

# Many small files in nested folders: 20 folders of 10 subfolders by default.
make_small_tree() {
  python3 - "$1" "$small_files" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(count)
words = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"]
for n in range(count):
    folder = os.path.join(root, "d%02d" % (n % 20), "s%d" % (n // 20 % 10))
    os.makedirs(folder, exist_ok=True)
    text = " ".join(rng.choices(words, k=rng.randint(10, 400))) + "\n"
    with open(os.path.join(folder, "f%05d.txt" % n), "w") as out:
        out.write(text)
PY
}

# Builds archive $1 from tree $2 with 7z options $3..; skipped when cached.
make_archive() {
  local archive=$1 tree=$2
  shift 2
  if [ -s "$archive" ]; then
    return
  fi
  log "building $(basename "$archive")"
  (cd "$tree" && nice 7z a -bd -y "$@" "$archive.part" . >/dev/null)
  mv "$archive.part" "$archive"
}

prepare_inputs() {
  local mixed=$work/mixed-$mixed_mib small=$work/small-$small_files
  local mixed_zip=$work/mixed-$mixed_mib.zip mixed_7z=$work/mixed-$mixed_mib.7z
  local small_zip=$work/small-$small_files.zip
  if [ ! -s "$mixed_zip" ] || [ ! -s "$mixed_7z" ]; then
    if [ ! -f "$mixed/.complete" ]; then
      log "generating $mixed_mib MiB of mixed data"
      rm -rf "$mixed"
      make_mixed_tree "$mixed"
      touch "$mixed/.complete"
    fi
    make_archive "$mixed_zip" "$mixed" -tzip -mm=Deflate -mx=5 -x!.complete
    # LZMA2 decodes at about the same speed whatever the level; the fast level
    # keeps building the input short.
    make_archive "$mixed_7z" "$mixed" -t7z -m0=LZMA2 -mx=1 -ms=on -x!.complete
    rm -rf "$mixed"
  fi
  if [ ! -s "$small_zip" ]; then
    rm -rf "$small"
    log "generating $small_files small files"
    make_small_tree "$small"
    make_archive "$small_zip" "$small" -tzip -mm=Deflate -mx=5
    rm -rf "$small"
  fi
}

# One measured extraction; prints "seconds kilobytes".
measure() {
  local program=$1 archive=$2 out=$work/out stats=$work/stats
  rm -rf "$out"
  mkdir -p "$out"
  sync
  case $program in
    mvarc) /usr/bin/time -f "%e %M" -o "$stats" "$mvarc" extract "$archive" "$out" >/dev/null ;;
    7z) /usr/bin/time -f "%e %M" -o "$stats" 7z x -bd -y "-o$out" "$archive" >/dev/null ;;
  esac
  tail -n 1 "$stats"
}

# Both programs must produce the same tree, or the timing compares nothing.
check_same_output() {
  local archive=$1
  rm -rf "$work/check-mvarc" "$work/check-7z"
  "$mvarc" extract "$archive" "$work/check-mvarc" >/dev/null
  7z x -bd -y "-o$work/check-7z" "$archive" >/dev/null
  if ! diff -r -q "$work/check-mvarc" "$work/check-7z" >/dev/null; then
    echo "extract.sh: mvarc and 7z disagree on $(basename "$archive")" >&2
    exit 1
  fi
  rm -rf "$work/check-mvarc" "$work/check-7z"
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

bench_case() {
  local name=$1 archive=$2 run result
  local -a mv_time=() mv_mem=() sz_time=() sz_mem=()
  check_same_output "$archive"
  for ((run = 0; run < runs; run++)); do
    # Alternate which program goes first, so neither always meets a warmer cache.
    local order="mvarc 7z"
    if ((run % 2)); then order="7z mvarc"; fi
    for program in $order; do
      result=$(measure "$program" "$archive")
      if [ "$program" = mvarc ]; then
        mv_time+=("${result% *}"); mv_mem+=("${result#* }")
      else
        sz_time+=("${result% *}"); sz_mem+=("${result#* }")
      fi
    done
  done
  rm -rf "$work/out"
  local mt st mm sm
  mt=$(printf '%s\n' "${mv_time[@]}" | median)
  st=$(printf '%s\n' "${sz_time[@]}" | median)
  mm=$(printf '%s\n' "${mv_mem[@]}" | median)
  sm=$(printf '%s\n' "${sz_mem[@]}" | median)
  awk -v n="$name" -v mt="$mt" -v st="$st" -v mm="$mm" -v sm="$sm" \
      -v tt="$time_target" -v mtg="$memory_target" 'BEGIN {
    tr = st > 0 ? mt / st : 0; mr = sm > 0 ? mm / sm : 0
    mark = (tr > tt || mr > mtg) ? "  MISSED" : ""
    printf "%-22s %9.2f %9.2f %6.2f %10.1f %10.1f %6.2f%s\n", n, mt, st, tr, mm / 1024, sm / 1024, mr, mark
  }'
}

prepare_inputs
log "$runs runs per program and case"
printf "%-22s %9s %9s %6s %10s %10s %6s\n" case "mvarc s" "7z s" ratio "mvarc MiB" "7z MiB" ratio
bench_case "zip deflate ${mixed_mib}MiB" "$work/mixed-$mixed_mib.zip"
bench_case "7z lzma2 ${mixed_mib}MiB" "$work/mixed-$mixed_mib.7z"
bench_case "zip ${small_files} files" "$work/small-$small_files.zip"
