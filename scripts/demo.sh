#!/usr/bin/env bash
# Installs what is missing, builds, and starts QuillonDemo.exe under Wine: in a
# window on the current display when there is one, else on a private virtual
# display for a few seconds, saving screenshots and printing their paths.
# The set-up and the build show their progress on stderr; stdout carries only
# the screenshot paths.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/build.sh >&2 || { echo "build failed (see above)" >&2; exit 1; }

build=$root/build/win32
bin=$build/bin
export WINEPREFIX=$build/wineprefix WINEARCH=win32 WINEDEBUG=-all
# The demo must not start under the server that made the prefix: that server
# and its desktop belong to a session without the display, and the new prefix
# reaches system.reg only when the server saves it on its way out.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "making the Wine prefix build/win32/wineprefix..." >&2
  wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w
fi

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

echo "running $program on a virtual display for a few seconds..." >&2
(cd "$bin" && exec wine "$program") </dev/null >/dev/null 2>&1 &
demo_pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name "^Quillon - Korvane Sample$" 2>/dev/null | head -n 1) ||
  { echo "the demo's window did not appear within 30 s" >&2; exit 1; }
xdotool mousemove --window "$wid" 160 120 2>/dev/null || true

sleep 2
import -window "$wid" "$shots/demo-1.png"
xdotool key --window "$wid" F9 2>/dev/null
sleep 2
import -window "$wid" "$shots/demo-2-fps.png"
xdotool key --window "$wid" Escape 2>/dev/null
for _ in $(seq 100); do kill -0 "$demo_pid" 2>/dev/null || break; sleep 0.1; done
echo "------------------------------------------------------------------------" >&2
echo "screenshots:" >&2
echo "$shots/demo-1.png"
echo "$shots/demo-2-fps.png"
