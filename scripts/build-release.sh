#!/usr/bin/env bash
# Builds the programs users run into build-release/ (RELEASE_DIR), optimised
# by a profile of the report's own work:
#   1. an instrumented build of the programs and the benchmark;
#   2. a training run: the benchmark's generated entity (every record kind,
#      three books) reported with one worker and with three, which writes the
#      profile of those runs;
#   3. the programs built again, optimised by that profile;
#   4. the same reports with the optimised programs, which must be byte for
#      byte the reports of the instrumented ones (an optimisation never
#      changes a figure); the script fails otherwise.
# Then: cmake --install build-release --prefix DIR, or
# build-release/bin/fwd_bench scale ... for the figures of the README.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
OUT=${RELEASE_DIR:-build-release}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
PROFILE="$OUT/profile"
TARGETS=(fwdsched outbatch spoolout fastool fwd_calctables fwd_bench)
TRAIN=$(mktemp -d "${TMPDIR:-/tmp}/fwd-train.XXXXXX")
trap 'rm -rf "$TRAIN"' EXIT
ASSETS=${FWD_TRAIN_ASSETS:-3000}

say() { echo "build-release: $*" >&2; }

configure() {
  cmake -S . -B "$OUT" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFWD_PROFILE="$1" \
    -DFWD_PROFILE_DIR="$PROFILE" >/dev/null
}

# Reports of the generated entity with 1 and 3 workers, kept as DIR/report-J.
reports() {
  local into=$1 jobs
  for jobs in 1 3; do
    "$OUT/bin/fwd_bench" run --assets "$ASSETS" --root "$TRAIN/inst" --jobs "$jobs" >&2
    cp "$TRAIN/inst/FAS/DATA/FWDSA.DAT" "$into/report-$jobs"
  done
}

say "instrumented build"
rm -rf "$PROFILE"
configure generate
cmake --build "$OUT" -j "$(nproc)" --target "${TARGETS[@]}"
mkdir -p "$TRAIN/generate" "$TRAIN/use"
say "training run ($ASSETS generated assets)"
reports "$TRAIN/generate"
ls "$PROFILE"/*.gcda >/dev/null 2>&1 || { say "the training run wrote no profile"; exit 1; }

say "optimised build"
configure use
cmake --build "$OUT" -j "$(nproc)" --target "${TARGETS[@]}"
say "checking the optimised programs' reports"
reports "$TRAIN/use"
for jobs in 1 3; do
  if ! cmp -s "$TRAIN/generate/report-$jobs" "$TRAIN/use/report-$jobs"; then
    say "the optimised programs' report with $jobs worker(s) differs from the instrumented build's"
    exit 1
  fi
done
cmp -s "$TRAIN/use/report-1" "$TRAIN/use/report-3" || { say "1 and 3 workers give different reports"; exit 1; }
say "done: programs in $OUT/bin, reports identical to the instrumented build's"
