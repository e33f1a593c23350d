#!/usr/bin/env bash
# Builds what is missing, creates (or refreshes) the sample installation in
# build/sample and runs the report on it: outbatch requests the FAS-96
# PROJECTION REPORT, fwdsched produces it and spoolout shows its three pages
# (through the pager on a terminal, else on standard output).
# Options are handed to outbatch (for example --device disk, --books FD,BK).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
SAMPLE="$BUILD_DIR/sample"
"$BUILD_DIR/bin/fastool" init "$SAMPLE" --force --data data >/dev/null
cd "$SAMPLE"
# shellcheck disable=SC1091
. ./fwd.env
exec outbatch "$@"
