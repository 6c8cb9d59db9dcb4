# Sourced by the scripts: start_virtual_display starts a private Xvfb, exports
# DISPLAY and sets xvfb_pid; stop_virtual_display ends it by that PID.
start_virtual_display() {
  local displayfile
  displayfile=$(mktemp)
  # -noreset: Xvfb would otherwise reset whenever its last client leaves, and a
  # Wine process starting at that moment finds no display. -r: no key repeat.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -r 3>"$displayfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do [ -s "$displayfile" ] && break; sleep 0.05; done
  export DISPLAY=":$(cat "$displayfile")"
  rm -f "$displayfile"
}

stop_virtual_display() {
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}
