#!/usr/bin/env bash
# Builds what is missing, creates (or refreshes) the sample installation in
# build/sample and runs the report on it: outbatch requests the FAS-96
# PROJECTION REPORT, fwdsched produces it and spoolout shows its three pages
# (through the pager on a terminal, else on standard output).
# Options are handed to outbatch (for example --device disk, --books FD,BK).
# Standard output is the report: everything the build says goes to standard
# error. An installation in build/sample that holds entities of the user's
# own is never replaced (fastool init refuses it and says why).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >&2
BUILD_DIR=${BUILD_DIR:-build}
# The sample installation (FWD_SAMPLE_DIR places it elsewhere).
SAMPLE="${FWD_SAMPLE_DIR:-$BUILD_DIR/sample}"
"$BUILD_DIR/bin/fastool" init "$SAMPLE" --force --data data >/dev/null
cd "$SAMPLE"
# shellcheck disable=SC1091
. ./fwd.env
exec outbatch "$@"
