#!/usr/bin/env bash
# Installs what is missing, builds, and starts QuillonDemo.exe under Wine: in a
# window on the current display when there is one, else on a private virtual
# display for a few seconds, saving screenshots and printing their paths.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
echo "building build/win32 (a first run also installs packages)..." >&2
scripts/build.sh >/dev/null 2>&1 || { echo "build failed: run scripts/build.sh to see why" >&2; exit 1; }

build=$root/build/win32
bin=$build/bin
export WINEPREFIX=$build/wineprefix WINEARCH=win32 WINEDEBUG=-all
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i </dev/null >/dev/null 2>&1

program=${1:-QuillonDemo.exe}
[ -f "$bin/$program" ] || { echo "no $bin/$program: the build did not produce it" >&2; exit 1; }

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  cd "$bin"
  exec wine "$program"
fi

shots=$build/screenshots
mkdir -p "$shots"
. scripts/virtual_display.sh
demo_pid=""
cleanup() {
  [ -z "$demo_pid" ] || kill "$demo_pid" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  stop_virtual_display
}
trap cleanup EXIT
start_virtual_display

(cd "$bin" && exec wine "$program") </dev/null >/dev/null 2>&1 &
demo_pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name "^Quillon - Korvane Sample$" 2>/dev/null | head -n 1)
xdotool mousemove --window "$wid" 160 120 2>/dev/null || true

sleep 2
import -window "$wid" "$shots/demo-1.png"
xdotool key --window "$wid" F9 2>/dev/null
sleep 2
import -window "$wid" "$shots/demo-2-fps.png"
xdotool key --window "$wid" Escape 2>/dev/null
for _ in $(seq 100); do kill -0 "$demo_pid" 2>/dev/null || break; sleep 0.1; done
echo "$shots/demo-1.png"
echo "$shots/demo-2-fps.png"
