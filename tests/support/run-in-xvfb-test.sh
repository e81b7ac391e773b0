#!/usr/bin/env bash
# Checks run-in-xvfb.sh while other servers hold display numbers: the program
# always runs on a display that answers and is served by the runner's own
# server, also when the first server started reports a display that is
# another server's (as when a neighbour's shutdown takes its socket).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# Three servers of other tests, on the lowest free numbers, with a screen
# size of their own.
others=()
for i in 1 2 3; do
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/other$i" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 200); do grep -q . "$work/other$i" && break; sleep 0.05; done
  n=$(head -n 1 "$work/other$i")
  [ -n "$n" ] || fail "a neighbour server did not start"
  others+=("$n")
done

# 1. Beside them the runner's program gets a display of its own server, and
# the display stays open to clients after one has left (a program that checks
# the display before it opens it for good).
cat >"$work/reopen.py" <<'PY'
import ctypes
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
for i in range(60):
    d = x.XOpenDisplay(None)
    if not d:
        print("client %d refused" % i)
        continue
    x.XCloseDisplay(d)
PY
out=$(bash "$here/run-in-xvfb.sh" sh -c 'echo "display $DISPLAY"; python3 "$0"; xdpyinfo | grep dimensions' "$work/reopen.py") ||
  fail "the runner failed beside other servers"
grep -q "1280x1024 pixels" <<<"$out" || fail "the program did not reach the runner's server: $out"
grep -q "refused" <<<"$out" && fail "the runner's display refused a client after another had left: $out"
for n in "${others[@]}"; do
  grep -qx "display :$n" <<<"$out" && fail "the program was given a neighbour's display :$n"
done

# 2. The first server started reports a neighbour's display number (then
# waits): the runner must see that the display is not its server's and start
# another one.
cat >"$work/fake-xvfb" <<FAKE
#!/usr/bin/env bash
if [ ! -e "$work/faked" ]; then
  : >"$work/faked"
  echo "${others[0]}" >&3
  exec sleep 600
fi
exec Xvfb "\$@"
FAKE
chmod +x "$work/fake-xvfb"
out=$(XVFB="$work/fake-xvfb" bash "$here/run-in-xvfb.sh" sh -c 'echo "display $DISPLAY"; xdpyinfo | grep dimensions' 2>"$work/err") ||
  fail "the runner did not recover from a server that does not answer: $(cat "$work/err")"
grep -q "1280x1024 pixels" <<<"$out" || fail "after the retry the program did not reach the runner's server: $out"
grep -qx "display :${others[0]}" <<<"$out" && fail "the program ran on the neighbour's display"
grep -q "does not answer" "$work/err" || fail "the runner did not say it started another server"

# 3. A server that never answers, every time: the runner gives up with an
# error rather than running the program.
cat >"$work/dead-xvfb" <<DEAD
#!/usr/bin/env bash
echo "${others[1]}" >&3
exec sleep 600
DEAD
chmod +x "$work/dead-xvfb"
if XVFB="$work/dead-xvfb" VELT_XVFB_TRIES=2 bash "$here/run-in-xvfb.sh" touch "$work/ran" 2>/dev/null; then
  fail "the runner reported success with no server that answers"
fi
[ -e "$work/ran" ] && fail "the program ran without a display of its own"
echo "run-in-xvfb-test.sh: the runner found a display of its own in every case"
