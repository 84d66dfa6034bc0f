# Set-up and input builders of the benchmark scripts, sourced by each of them
# after it sets bench_name (its own name, which starts every message), so that
# the scripts that share cached inputs in $BENCH_DIR build them the same way.
# shellcheck shell=bash

: "${bench_name:?set it before sourcing common.sh}"

log() { echo "$bench_name: $*" >&2; }

# Every benchmark runs 7z beside the program it measures, generates its inputs
# with Python and measures with GNU time, whose "%M" the shell's time lacks.
require_tools() {
  local tool
  for tool in 7z python3 /usr/bin/time; do
    if ! command -v "$tool" >/dev/null; then
      log "$tool is missing (scripts/install-deps installs it)"
      exit 1
    fi
  done
}

# Sets work to $BENCH_DIR, kept so that its inputs serve the next run, or else
# to a new temporary folder removed at exit.
make_work_dir() {
  if [ -n "${BENCH_DIR:-}" ]; then
    work=$BENCH_DIR
    mkdir -p "$work"
  else
    work=$(mktemp -d "${TMPDIR:-/tmp}/morvel-bench-XXXXXX")
    trap 'rm -rf "$work"' EXIT
  fi
}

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

# The mixed data set of $2 MiB in tree $1: half text-like, half random bytes,
# in files of at most $3 MiB (default 32), so that both the compressing and the
# storing paths of the codecs run.
make_mixed_tree() {
  local tree=$1 mib_each=${3:-32} remaining=$(($2 / 2)) part=0
  mkdir -p "$tree/text" "$tree/binary"
  while [ "$remaining" -gt 0 ]; do
    local chunk=$((remaining < mib_each ? remaining : mib_each))
    write_text "$tree/text/part$part.txt" $((chunk * 1024 * 1024))
    head -c $((chunk * 1024 * 1024)) /dev/urandom >"$tree/binary/part$part.bin"
    remaining=$((remaining - chunk))
    part=$((part + 1))
  done
}

# $2 small files in tree $1, in 20 folders of 10 subfolders, where the cost
# per item rather than per byte decides.
make_small_tree() {
  python3 - "$1" "$2" <<'PY'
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

# Sets out_dir to a new folder morvel-$1-XXXXXX for the programs' outputs,
# and out_root to where it lies: $BENCH_OUT, else /dev/shm where there is one (the shared machine's disk
# swings by more than the programs differ), else the work folder; removed at
# exit, with the work folder when that is a temporary one.
make_out_dir() {
  if [ -n "${BENCH_OUT:-}" ]; then
    out_root=$BENCH_OUT
  elif [ -d /dev/shm ]; then
    out_root=/dev/shm
  else
    out_root=$work
  fi
  out_dir=$(mktemp -d "$out_root/morvel-$1-XXXXXX")
  if [ -n "${BENCH_DIR:-}" ]; then
    trap 'rm -rf "$out_dir"' EXIT
  else
    trap 'rm -rf "$out_dir" "$work"' EXIT
  fi
}

# One measured extraction by the script's run_program (program, archive, out
# folder, stats file) into a fresh $out_dir/out; prints "wall cpu kilobytes".
measure() {
  local program=$1 archive=$2 out=$out_dir/out stats=$out_dir/stats
  rm -rf "$out"
  mkdir -p "$out"
  sync
  run_program "$program" "$archive" "$out" "$stats"
  tail -n 1 "$stats" | awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }'
}

# Each of the programs given after the run count and the archive, that many
# times on it, the order rotated from run to run so that none always meets a
# warmer cache; adds each run's figures to the caller's associative arrays
# times, cpus and mems.
measure_rotating() {
  local runs=$1 archive=$2 run i program wall cpu mem
  shift 2
  local -a order=("$@")
  local count=${#order[@]}
  for ((run = 0; run < runs; run++)); do
    for ((i = 0; i < count; i++)); do
      program=${order[$(((i + run) % count))]}
      read -r wall cpu mem <<<"$(measure "$program" "$archive")"
      times[$program]+="$wall "
      cpus[$program]+="$cpu "
      mems[$program]+="$mem "
    done
  done
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
