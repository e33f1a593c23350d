#!/usr/bin/env bash
# Builds what is missing and runs the program's main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
exec "$BUILD_DIR/bin/fwdsched" "$@"
