#!/usr/bin/env bash
# Runs a program on an Xvfb server of its own. The server picks a free
# display number itself (-displayfd), so servers started beside it by other
# tests cannot take the number between a check and the start, as they can
# with xvfb-run -a.
# Usage: run-in-xvfb.sh program [arguments...]
set -uo pipefail
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/log" &
pid=$!
# The server writes its number once it accepts clients; a loaded machine may
# take seconds.
for _ in $(seq 600); do
  grep -q . "$work/display" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
number=$(head -n 1 "$work/display" 2>/dev/null)
if [ -z "$number" ]; then
  echo "run-in-xvfb.sh: Xvfb did not start" >&2
  cat "$work/log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
