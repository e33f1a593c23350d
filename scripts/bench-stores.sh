#!/usr/bin/env bash
# The report on generated entities of 1,000 to 100,000 assets with the
# entity in a SQLite file and on a database server on this machine (a
# throwaway server, stopped at the end), one after the other; report_bytes
# of the two runs of a size are the same report.
#   bash scripts/bench-stores.sh [BUILD_DIR]     (default build-scale, RelWithDebInfo)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-scale}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target fwd_bench fastool fwdsched fwd_calctables >/dev/null
pgdir=$(mktemp -d /tmp/fwdbenchpgXXXXXX)
trap 'bash scripts/pgtest.sh stop "$pgdir"' EXIT
bash scripts/pgtest.sh start "$pgdir" >/dev/null
[ -f "$pgdir/conninfo" ] || { echo "bench-stores: no PostgreSQL server binaries" >&2; exit 1; }
PATH="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1):$PATH" \
FWD_BENCH_PG="$(cat "$pgdir/conninfo")" \
  "$build/bin/fwd_bench" --benchmark_filter='BM_WholeRun' --benchmark_counters_tabular=true
