#!/usr/bin/env bash
# Runs a program on an Xvfb server of its own. The server picks a free
# display number itself (-displayfd), so servers started beside it by other
# tests cannot take the number between a check and the start, as they can
# with xvfb-run -a. Before the program starts, a client (xdpyinfo) must open
# the display and find the server's own screen there; a server whose display
# does not answer (another server's shutdown took its socket, a stale lock
# or socket misled it) is stopped and another one started, a few times.
# The server never resets: by default an X server resets when its last
# client leaves, and a client that connects during the reset (a program that
# checks the display, closes it and opens it again) is refused.
# Usage: run-in-xvfb.sh program [arguments...]
# XVFB names the server program (default Xvfb); VELT_XVFB_TRIES the number
# of servers tried (default 5).
set -uo pipefail
xvfb=${XVFB:-Xvfb}
tries=${VELT_XVFB_TRIES:-5}
screen=1280x1024x24
work=$(mktemp -d)
pid=
stop_server() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    pid=
  fi
}
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT

if ! command -v xdpyinfo >/dev/null; then
  echo "run-in-xvfb.sh: xdpyinfo is missing (x11-utils; scripts/setup.sh installs it)" >&2
  exit 1
fi

# Starts a server; sets number to its display number once it listens (empty
# when it did not start).
start_server() {
  : >"$work/display"
  "$xvfb" -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" 2>"$work/log" &
  pid=$!
  # The server writes its number once it listens; a loaded machine may take
  # seconds.
  for _ in $(seq 600); do
    grep -q . "$work/display" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  number=$(head -n 1 "$work/display" 2>/dev/null)
}

# True when a client opens the display and the server there is ours: its
# screen has the size we asked for, and our server still runs.
display_answers() {
  local info
  kill -0 "$pid" 2>/dev/null || return 1
  info=$(DISPLAY=":$1" timeout 20 xdpyinfo 2>/dev/null) || return 1
  grep -q "dimensions: *${screen%x*} pixels" <<<"$info"
}

number=
for attempt in $(seq "$tries"); do
  start_server
  if [ -n "$number" ] && display_answers "$number"; then
    break
  fi
  echo "run-in-xvfb.sh: the server of attempt $attempt (display :${number:-?}) does not answer; starting another" >&2
  cat "$work/log" >&2
  stop_server
  number=
done
if [ -z "$number" ]; then
  echo "run-in-xvfb.sh: no Xvfb server answered in $tries attempts" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
