#!/usr/bin/env bash
# Installs what is missing, then configures and builds the 32-bit Windows tree
# (build/win32). Everything needed to run lands in build/win32/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
echo "configuring build/win32..."
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)"
