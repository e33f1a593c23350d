#!/usr/bin/env bash
# Builds what is missing and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
# ctest starts the throwaway database server of the tests (the fixture
# fwd_pg, scripts/pgtest.sh) and stops it after the last test; this stops it
# as well when the run is cut short.
trap 'bash scripts/pgtest.sh stop "$BUILD_DIR/pgtest"' EXIT
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 600
