#!/usr/bin/env bash
# The VI server example as a user tries it: the sample application (built
# with a long loop) serves at a free port, and a second instance of the
# program opens RemoteCount.vi, made for that port, which reads Counter.vi's
# Count over there, runs Counter.vi again and shows the count on its own
# panel; its debug line reports the count read. SIGTERM then quits both
# programs through their shut-down (status 0).
#   withx.sh remotecount.sh PROGRAM APPLICATION QBVI SOURCE CODE
set -uo pipefail
program=$1
app=$2
qbvi=$3
source=$4
code=$5
dir=$(mktemp -d "${TMPDIR:-/tmp}/remotecount.XXXXXX") || exit 1
server=
client=
finish() {
  [[ -n $server ]] && kill -KILL "$server" 2>/dev/null
  [[ -n $client ]] && kill -KILL "$client" 2>/dev/null
  rm -rf "$dir"
}
trap finish EXIT

failed=0
fail() {
  echo "FAILED $1" >&2
  sed 's/^/  server: /' "$dir/server.err" >&2
  sed 's/^/  client: /' "$dir/client.err" >&2
  failed=$((failed + 1))
}

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$dir/server" "$dir/client"
cat >"$dir/server.prefs" <<EOT
*tmpdir: $dir/server
*server.tcp.enabled: True
*server.tcp.port: $port
*server.vi.callsEnabled: True
*server.vi.propertiesEnabled: True
*server.app.propertiesEnabled: True
EOT
cat >"$dir/client.prefs" <<EOT
*tmpdir: $dir/client
*debugging: True
EOT
if ! "$qbvi" -o "$dir/RemoteCount.vi" -e "field port \"i32\" = $port" -e 'field viName "string" = "Counter.vi"' \
  -e 'field control "string" = "Count"' -e "code \"$code\"" "$source" \
  >"$dir/qbvi.out" 2>&1; then
  cat "$dir/qbvi.out" >&2
  exit 1
fi
: >"$dir/client.err"

# The client starts first: it tries again until the server listens and
# has opened Counter.vi.
env --default-signal=INT "$program" -pref "$dir/client.prefs" "$dir/RemoteCount.vi" >"$dir/client.out" \
  2>"$dir/client.err" &
client=$!
env --default-signal=INT "$app" -pref "$dir/server.prefs" >"$dir/server.out" 2>"$dir/server.err" &
server=$!

line=
for _ in $(seq 600); do
  line=$(grep -a -m1 -E 'RemoteCount.vi: (Count reads|error|aborted)' "$dir/client.err")
  [[ -n $line ]] && break
  kill -0 "$client" 2>/dev/null || break
  sleep 0.1
done
if [[ ! $line =~ RemoteCount.vi:\ Count\ reads\ ([0-9]+) ]]; then
  fail "the client read no count: '${line}'"
elif ((BASH_REMATCH[1] < 1)); then
  fail "the count read was ${BASH_REMATCH[1]}"
else
  echo "$line"
fi

for who in client server; do
  pid=${!who}
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  printf -v "$who" '%s' ''
  if ((status != 0)); then
    fail "the $who ended with status $status"
  fi
done
((failed == 0))
