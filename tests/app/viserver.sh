#!/usr/bin/env bash
# The VI server of a second program, as another program on this machine
# meets it: the sample application started with a preference file that
# turns the server on at a free port serves viclient.py's sessions (the
# hello and its rules, dropped messages, two connections, a refused call
# and an application method, a reference to Counter.vi by name), then the
# counter session: Counter.vi's Count read, its run aborted and run again
# by "Run VI" while its panel counts; Counter.vi's failing methods, whose
# replies carry no text of their own; then, while one client floods the
# server and another never reads its replies, ten others each read a
# property 200 times, every answer coming and right. Last, the closepanel
# session: closing the running Counter.vi's window, the only one, is refused
# (the program goes on serving); with WINDOW_VI shown beside it, it closes,
# and Counter.vi, its reference released with the close, leaves memory.
# SIGTERM then quits the program through its shut-down (status 0). A second
# run of the program is ended while the closepanel session holds its
# references to the running Counter.vi, its window closed, and WINDOW_VI: it
# quits with status 0 and the session sees the server's bye.
#   withx.sh viserver.sh APPLICATION VICLIENT WINDOW_VI
set -uo pipefail
app=$1
client=$2
window_vi=$3
dir=$(mktemp -d "${TMPDIR:-/tmp}/viserver.XXXXXX") || exit 1
pid=
session=
finish() {
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
  [[ -n $session ]] && kill -KILL "$session" 2>/dev/null
  rm -rf "$dir"
}
trap finish EXIT

failed=0
fail() {
  echo "FAILED $1" >&2
  sed 's/^/  program: /' "$dir/err" >&2
  failed=$((failed + 1))
}

# start: starts the program with its server on at a free port ($port) in the
# background ($pid) and waits until the server answers; false when it never
# does.
start() {
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  rm -rf "$dir/tmp"
  mkdir -p "$dir/tmp"
  cat >"$dir/prefs" <<EOF
*tmpdir: $dir/tmp
*server.tcp.enabled: True
*server.tcp.port: $port
*server.vi.callsEnabled: True
*server.vi.propertiesEnabled: True
*server.app.propertiesEnabled: True
EOF
  env --default-signal=INT "$app" -pref "$dir/prefs" >"$dir/out" 2>"$dir/err" &
  pid=$!
  for _ in $(seq 300); do
    python3 "$client" --port "$port" two >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "the server never answered on port $port"
  return 1
}

# end: quits the program with SIGTERM; it must end through its shut-down.
end() {
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  pid=
  if ((status != 0)); then
    fail "the program ended with status $status"
  fi
}

start || exit 1
for session in hello direction two method "open Counter.vi" counter errors "load 10 200" \
  "closepanel $window_vi release"; do
  # shellcheck disable=SC2086
  if ! out=$(python3 "$client" --port "$port" $session 2>&1); then
    fail "$session: $out"
  else
    echo "$out"
  fi
done
end

start || exit 1
python3 "$client" --port "$port" closepanel "$window_vi" hold >"$dir/closepanel" 2>&1 &
session=$!
for _ in $(seq 600); do
  grep -q '^holding' "$dir/closepanel" && break
  kill -0 "$session" 2>/dev/null || break
  sleep 0.1
done
end
closed=0
wait "$session" || closed=$?
session=
if ((closed != 0)); then
  fail "closepanel hold: $(cat "$dir/closepanel")"
else
  cat "$dir/closepanel"
fi
((failed == 0))
