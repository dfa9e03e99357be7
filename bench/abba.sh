#!/usr/bin/env bash
# Compares two builds of the benchmarks in A B B A order, so that a machine that drifts during
# the runs weighs on both alike.
#
#   bench/abba.sh BEFORE_BENCH_DIR AFTER_BENCH_DIR [ROUNDS] [PHOTO_DIR]
#
# BEFORE_BENCH_DIR and AFTER_BENCH_DIR are the bench/ folders of two builds configured with
# -DPIXOLET_BENCH=ON. PHOTO_DIR holds the JPEGs (photo-*.jpg) that grid_bench opens with every
# core. Each run prints the start-up and reopen times of a 100,000-row database, the title and
# three-word tags search, and the pool's time for the photos; at the end come the medians and
# the best run of each binary.
set -euo pipefail
[[ $# -ge 2 ]] || { sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
A=$(realpath "$1")
B=$(realpath "$2")
rounds=${3:-3}
photos=$(realpath "${4:-.}")
shopt -s nullglob
files=("$photos"/photo-*.jpg)
((${#files[@]})) || { echo "abba.sh: no photo-*.jpg in $photos" >&2; exit 2; }

run() { # bench dir, label
    local d=$1 label=$2 start reopen search grid
    start=$("$d/startup_bench" 100000 2>/dev/null)
    reopen=$(sed -n 's/.*reopening.*median \([0-9]*\) ms.*/\1/p' <<<"$start")
    start=$(sed -n 's/.*listing shown: \([0-9]*\) ms.*/\1/p' <<<"$start")
    search=$("$d/bench_search" --benchmark_filter='BM_TitleSearch|BM_TagsSearchThreeWords' \
        2>/dev/null | awk '/manual_time/ {printf "%s ", $2}')
    grid=$(xvfb-run -a "$d/grid_bench" pool "${files[@]}" 2>/dev/null |
        sed -n 's/.*wall *\([0-9]*\) ms.*/\1/p')
    echo "$label $start $reopen $search$grid"
}

out=$(mktemp)
trap 'rm -f "$out"' EXIT
echo "run startup_ms reopen_ms title_ms tags_ms grid_ms"
for _ in $(seq 1 "$rounds"); do
    for pair in "$A A" "$B B" "$B B" "$A A"; do
        # shellcheck disable=SC2086
        run $pair | tee -a "$out"
    done
done
python3 - "$out" <<'PY'
import statistics, sys
rows = {"A": [], "B": []}
for line in open(sys.argv[1]):
    parts = line.split()
    if len(parts) == 6:
        rows[parts[0]].append([float(x) for x in parts[1:]])
names = ["startup", "reopen", "title", "tags", "grid"]
for i, name in enumerate(names):
    a = [r[i] for r in rows["A"]]
    b = [r[i] for r in rows["B"]]
    if not a or not b:
        continue
    ma, mb = statistics.median(a), statistics.median(b)
    print(f"{name:8} before median {ma:7.1f} best {min(a):6.1f} | after median {mb:7.1f} "
          f"best {min(b):6.1f} | after/before {mb / ma:.3f}")
PY
