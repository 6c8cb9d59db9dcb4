#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds, then runs every test
# under Wine on a private virtual display. CI runs exactly this.
#
#   scripts/test.sh --runs N   the ctest suite N times in a row (then the fuzz
#                              runs once); fails if any run failed
set -euo pipefail
runs=1
if [ "${1:-}" = "--runs" ]; then
  runs=${2:?--runs needs a count}
fi
cd "$(dirname "$0")/.."
root=$PWD
scripts/build.sh

build=$root/build/win32
export WINEPREFIX=$build/wineprefix WINEARCH=win32 WINEDEBUG=-all

. scripts/virtual_display.sh
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  stop_virtual_display
}
trap cleanup EXIT

# A display of our own for the tests that open windows in-process; the system
# tests start one display per test themselves.
start_virtual_display

# A warm wineserver keeps each test process start short and stops Wine's
# background processes from holding ctest's output pipe.
# A new prefix's registry reaches system.reg only when its wineserver saves
# it: let that server end first, or the tests would find a prefix that looks
# unmade for as long as the persistent server below runs.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w
fi
wineserver -p 2>/dev/null || true   # a server may already be running
wine wineboot </dev/null >/dev/null 2>&1

jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
# Every test runs once: a test that fails, fails the suite.
failed_runs=0
for run in $(seq "$runs"); do
  if [ "$runs" -gt 1 ]; then echo "== run $run of $runs"; fi
  ctest --preset win32 -j "$jobs" || failed_runs=$((failed_runs + 1))
done
if [ "$failed_runs" -gt 0 ]; then
  echo "$failed_runs of $runs runs failed" >&2
  exit 1
fi

if [ -x scripts/fuzz.sh ]; then
  scripts/fuzz.sh
fi
