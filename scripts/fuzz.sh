#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang and libFuzzer (a build tree of
# its own, every source instrumented and run under the address and
# undefined-behaviour sanitizers) and runs each target for a while over its
# corpus: the valid files of fuzz/corpus/<target> and of data/, plus what
# earlier runs found. Any crash, sanitizer report or failed check fails the
# run; the input that caused it is left in the build tree (crash-*).
#
#   bash scripts/fuzz.sh [--seconds N] [--parallel]
#
# N seconds per target (default 60); --parallel runs every target at the
# same time, one core each, instead of one after the other.
#
# Exit status 77 (skipped) when clang is not installed.
set -euo pipefail
seconds=60
parallel=0
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --parallel) parallel=1; shift ;;
    *) echo "usage: scripts/fuzz.sh [--seconds N] [--parallel]" >&2; exit 2 ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed (scripts/setup.sh installs it); skipped"
  exit 77
fi
build=${FWD_FUZZ_BUILD:-$root/build/fuzz-build}
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DFWD_FUZZ=ON "${launcher[@]}" >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target fuzz_all >"$build.build.log" 2>&1 || { tail -50 "$build.build.log"; exit 1; }

tables=${FWD_FUZZ_TABLES:-$root/build/data/CALCTB95}
export FWD_FUZZ_TABLES=$tables
seeds() {
  case "$1" in
    fuzz_csv_import) echo "$root/data/sample $root/data" ;;
    fuzz_help_source) echo "$root/data/help" ;;
    fuzz_calc_tables) [ -f "$tables" ] && dirname "$tables" ;;
    *) [ -d "$root/fuzz/corpus/${1#fuzz_}" ] && echo "$root/fuzz/corpus/${1#fuzz_}" ;;
  esac
  return 0
}
# One target over its corpus; its exit status is its own.
run_target() {
  local exe=$1 name work
  name=$(basename "$exe")
  work="$build/corpus/$name"
  mkdir -p "$work"
  # shellcheck disable=SC2046
  (cd "$build" && "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
     "$work" $(seeds "$name") >"$build/$name.log" 2>&1)
}
targets=()
for exe in "$build"/bin/fuzz_*; do
  [ -x "$exe" ] && [ -f "$exe" ] && targets+=("$exe")
done
declare -A result
if [ "$parallel" = 1 ]; then
  declare -A pid
  for exe in "${targets[@]}"; do run_target "$exe" & pid[$exe]=$!; done
  for exe in "${targets[@]}"; do if wait "${pid[$exe]}"; then result[$exe]=0; else result[$exe]=1; fi; done
fi
status=0
printf '%-20s %12s %8s\n' target inputs crashes
for exe in "${targets[@]}"; do
  name=$(basename "$exe")
  log="$build/$name.log"
  if [ "$parallel" = 0 ]; then
    if run_target "$exe"; then result[$exe]=0; else result[$exe]=1; fi
  fi
  crashes=${result[$exe]}
  [ "$crashes" = 0 ] || status=1
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  printf '%-20s %12s %8s\n' "$name" "${runs:-?}" "$crashes"
  [ "$crashes" = 0 ] || tail -40 "$log"
done
exit $status
