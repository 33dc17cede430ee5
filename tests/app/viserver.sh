#!/usr/bin/env bash
# The VI server of a second program, as another program on this machine
# meets it: the sample application started with a preference file that
# turns the server on at a free port serves viclient.py's sessions (the
# hello and its rules, dropped messages, two connections, a refused call
# and an application method, a reference to Counter.vi by name), then the
# counter session: Counter.vi's Count read, its run aborted and run again
# by "Run VI" while its panel counts; then, while one client floods the
# server and another never reads its replies, ten others each read a
# property 200 times, 99 in 100 answers within 100 ms. SIGTERM then quits
# the program through its shut-down (status 0).
#   withx.sh viserver.sh APPLICATION VICLIENT
set -uo pipefail
app=$1
client=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/viserver.XXXXXX") || exit 1
pid=
finish() {
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap finish EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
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

failed=0
fail() {
  echo "FAILED $1" >&2
  sed 's/^/  program: /' "$dir/err" >&2
  failed=$((failed + 1))
}

# The server answers once the program has started.
up=0
for _ in $(seq 300); do
  if python3 "$client" --port "$port" two >/dev/null 2>&1; then
    up=1
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ((up == 0)); then
  fail "the server never answered on port $port"
  exit 1
fi

for session in hello direction two method "open Counter.vi" counter "load 10 200"; do
  # shellcheck disable=SC2086
  if ! out=$(python3 "$client" --port "$port" $session 2>&1); then
    fail "$session: $out"
  else
    echo "$out"
  fi
done

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
if ((status != 0)); then
  fail "the program ended with status $status"
fi
((failed == 0))
