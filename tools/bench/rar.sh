#!/usr/bin/env bash
# RAR through libarchive and the cost of format detection.
#
# 1. RAR extraction: `mvarc extract` (RAR read through libarchive, as without
#    the RAR codec module) against `bsdtar -xf` on the same archive, and for
#    the volume sets, which bsdtar cannot be handed, against
#    mv_libarchive_extract (libarchive's multi-file open and disk writer, what
#    bsdtar does with one file). Medians of BENCH_RUNS alternating runs.
#    Target: time ratio <= 1.2.
# 2. Detection: microseconds per open through the archive core (mv_open_timing)
#    for archives whose first bytes match and for the fallbacks (signature
#    further in, extension), so that the first can be seen to pay nothing for
#    the others.
#
# Environment: MVARC, BUILD (the build folder with tools/mv_open_timing and
# tools/mv_libarchive_extract; default build/), BENCH_DIR, BENCH_RUNS
# (default 5), BENCH_SMALL_LOOPS (extractions of a small archive per run,
# default 20).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bench_name=rar.sh
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$here/common.sh"

build=${BUILD:-$root/build}
mvarc=${MVARC:-$build/tools/mvarc}
opener=$build/tools/mv_open_timing
reference=$build/tools/mv_libarchive_extract
runs=${BENCH_RUNS:-5}
loops=${BENCH_SMALL_LOOPS:-20}
fixtures=$root/tests/archive/data/rar
time_target=1.2

for tool in "$mvarc" "$opener" "$reference"; do
  if [ ! -x "$tool" ]; then
    log "no $tool (build mvarc, mv_open_timing and mv_libarchive_extract)"
    exit 1
  fi
done
if ! command -v bsdtar >/dev/null; then
  log "bsdtar is missing (scripts/install-deps installs it)"
  exit 1
fi
require_tools
make_work_dir

# One measured run of program $1 on archive $2 (volumes $2...), $loops times
# for the small single archives; prints the wall time in seconds.
measure() {
  local program=$1 count=$2 out=$work/out stats=$work/stats
  shift 2
  rm -rf "$out"
  mkdir -p "$out"
  sync
  # check_case has already seen both succeed; the timed runs only time.
  /usr/bin/time -f "%e" -o "$stats" bash -c '
    program=$1 count=$2 out=$3 mvarc=$4 reference=$5; shift 5
    for ((i = 0; i < count; i++)); do
      rm -rf "$out"/*
      case $program in
        mvarc) "$mvarc" extract "$1" "$out" ;;
        bsdtar) bsdtar -xf "$1" -C "$out" ;;
        libarchive) "$reference" "$out" "$@" ;;
      esac
    done >/dev/null 2>&1 || true' _ "$program" "$count" "$out" "$mvarc" "$reference" "$@"
  tail -n 1 "$stats"
}

# One untimed extraction by program $1 of archive $2 (volumes $2...) into
# $work/check-$1; its status is the program's.
extract_once() {
  local program=$1 out=$work/check-$1
  shift
  rm -rf "$out"
  mkdir -p "$out"
  case $program in
    mvarc) "$mvarc" extract "$1" "$out" ;;
    bsdtar) bsdtar -xf "$1" -C "$out" ;;
    libarchive) "$reference" "$out" "$@" ;;
  esac >/dev/null 2>&1
}

# A time is only worth comparing when both sides succeed and agree: a run
# that stops at a CRC error does less work than one that finishes.
check_case() {
  local name=$1 other=$2
  shift 2
  local ours=ok theirs=ok
  extract_once mvarc "$@" || ours=failed
  extract_once "$other" "$@" || theirs=failed
  if [ $ours != ok ] || [ $theirs != ok ]; then
    printf "%-34s %-10s not timed: mvarc %s, %s %s\n" "$name" "$other" $ours "$other" $theirs
    return 1
  fi
  # A symbolic link comes out as a file holding its text with us (links are
  # never created); that difference is a rule, not a fault.
  local differences
  differences=$(diff -rq --no-dereference "$work/check-mvarc" "$work/check-$other" |
    grep -v 'is a regular file while file .* is a symbolic link$' || true)
  if [ -n "$differences" ]; then
    printf "%-34s %-10s not timed: the two trees differ\n" "$name" "$other"
    return 1
  fi
}

bench_case() {
  local name=$1 other=$2 count=$3 run
  shift 3
  check_case "$name" "$other" "$@" || return 0
  local -a ours=() theirs=()
  for ((run = 0; run < runs; run++)); do
    if ((run % 2)); then
      theirs+=("$(measure "$other" "$count" "$@")"); ours+=("$(measure mvarc "$count" "$@")")
    else
      ours+=("$(measure mvarc "$count" "$@")"); theirs+=("$(measure "$other" "$count" "$@")")
    fi
  done
  local mt ot
  mt=$(printf '%s\n' "${ours[@]}" | median)
  ot=$(printf '%s\n' "${theirs[@]}" | median)
  awk -v n="$name" -v o="$other" -v mt="$mt" -v ot="$ot" -v tt="$time_target" 'BEGIN {
    r = ot > 0 ? mt / ot : 0
    printf "%-34s %-10s %8.2f %8.2f %6.2f%s\n", n, o, mt, ot, r, (r > tt ? "  MISSED" : "")
  }'
}

log "$runs runs per program and case"
printf "%-34s %-10s %8s %8s %6s\n" case against "mvarc s" "other s" ratio
rar4_set=("$fixtures"/test_read_format_rar_multivolume.part000{1,2,3,4}.rar)
rar5_set=("$fixtures"/test_read_format_rar5_multiarchive.part0{1,2,3,4,5,6,7,8}.rar)
bench_case "rar4 ppmd set, 230 MiB out" libarchive 1 "${rar4_set[@]}"
bench_case "rar5 set x$loops, 0.5 MiB out" libarchive "$loops" "${rar5_set[@]}"
bench_case "rar4 normal x$loops, 40 KiB out" bsdtar "$loops" "$fixtures/test_read_format_rar_compress_normal.rar"
bench_case "rar5 files x$loops, 16 KiB out" bsdtar "$loops" "$fixtures/test_read_format_rar5_multiple_files.rar"

# Detection: inputs made here, each opened 200 times in one process.
detect=$work/detect
rm -rf "$detect"
mkdir -p "$detect/src"
head -c 100000 /dev/urandom >"$detect/src/data.bin"
echo "some text" >"$detect/src/note.txt"
(cd "$detect/src" && 7z a -bd -y -tzip ../plain.zip . >/dev/null && 7z a -bd -y ../plain.7z . >/dev/null)
{ head -c 1024 /dev/urandom; cat "$detect/plain.zip"; } >"$detect/prefixed.bin"
cat /usr/lib/p7zip/7zCon.sfx "$detect/plain.7z" >"$detect/setup.exe"
python3 -c 'import lzma, sys; open(sys.argv[1], "wb").write(lzma.compress(b"x" * 100000, format=lzma.FORMAT_ALONE))' \
  "$detect/stream.lzma"
printf "\n%-34s %12s %s\n" "open (200 times)" "us per open" format
for input in plain.zip plain.7z setup.exe prefixed.bin stream.lzma; do
  read -r micros format < <("$opener" "$detect/$input" 200)
  printf "%-34s %12s %s\n" "$input" "$micros" "$format"
done
