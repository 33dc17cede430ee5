#!/usr/bin/env bash
# The VI server example as the manual tells a user to try it: a second
# instance of the program, with the example's examples/remote/remote.pref,
# opens RemoteCount.vi first, which says once that it waits for the VI
# server; then the sample application as it is built (twenty passes)
# starts with docs/examples/viserver.pref. RemoteCount.vi reads Counter.vi's
# Count over there, stops Counter.vi's run and runs it again, and says what
# it read; the sample then quits by itself after the passes of that run.
# RemoteCount.vi is made for a free port, and the server's preferences name
# that port and a log in this test's folder: the only changes from the
# example, so that tests running at once do not meet. The second program
# prints RemoteCount.vi's lines only (no line for each refused try), and
# SIGTERM quits it through its shut-down (status 0). A RemoteCount.vi whose
# window is closed while it waits says that it was aborted, and the
# program ends (status 0).
#   withx.sh remotecount.sh PROGRAM SAMPLE QBVI SOURCE CODE CHECKOUT VIDRIVER
set -uo pipefail
program=$1
sample=$2
qbvi=$3
source=$4
code=$5
src=$6
driver=$7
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
# wait_for FILE PATTERN PID: until a line of FILE matches PATTERN (grep -E),
# at most a minute, or until the process PID has ended; the line, if any.
wait_for() {
  local line
  for _ in $(seq 600); do
    line=$(grep -a -m1 -E "$2" "$1")
    [[ -n $line ]] && break
    kill -0 "$3" 2>/dev/null || { line=$(grep -a -m1 -E "$2" "$1"); break; }
    sleep 0.1
  done
  echo "$line"
}

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cp "$src/examples/remote/remote.pref" "$dir/remote.pref"
sed -e "s/^\*server\.tcp\.port: 3363\$/*server.tcp.port: $port/" \
  -e "s|^\*tcpServer\.logPath: /tmp/serverlog\.txt\$|*tcpServer.logPath: $dir/serverlog.txt|" \
  "$src/docs/examples/viserver.pref" >"$dir/viserver.pref"
if ! grep -qx "\*server\.tcp\.port: $port" "$dir/viserver.pref" || ! grep -q "$dir/serverlog.txt" "$dir/viserver.pref"; then
  echo "FAILED docs/examples/viserver.pref no longer names port 3363 and /tmp/serverlog.txt" >&2
  exit 1
fi
if ! "$qbvi" -o "$dir/RemoteCount.vi" -e "field port \"i32\" = $port" -e 'field viName "string" = "Counter.vi"' \
  -e 'field control "string" = "Count"' -e "code \"$code\"" "$source" \
  >"$dir/qbvi.out" 2>&1; then
  cat "$dir/qbvi.out" >&2
  exit 1
fi
: >"$dir/client.err"
: >"$dir/server.err"

# RemoteCount.vi first; the sample once it says that it waits.
waiting="RemoteCount.vi: waiting for the VI server at localhost port $port"
(cd "$dir" && exec env --default-signal=INT "$program" -pref remote.pref RemoteCount.vi) >"$dir/client.out" \
  2>"$dir/client.err" &
client=$!
if [[ $(wait_for "$dir/client.err" "^RemoteCount\.vi: " "$client") != "$waiting" ]]; then
  fail "RemoteCount.vi did not say that it waits for the server"
else
  (cd "$dir" && exec env --default-signal=INT "$sample" -pref viserver.pref) >"$dir/server.out" 2>"$dir/server.err" &
  server=$!
  line=$(wait_for "$dir/client.err" 'RemoteCount.vi: (Count reads|error|aborted)' "$client")
  if [[ ! $line =~ ^RemoteCount.vi:\ Count\ reads\ ([0-9]+)$ ]] || ((BASH_REMATCH[1] > 20)); then
    fail "the client read no count: '${line}'"
  else
    echo "$line"
  fi
  # The sample's run stopped and run again, which then ends by itself.
  status=0
  wait "$server" || status=$?
  server=
  if ((status != 0)); then
    fail "the sample ended with status $status"
  elif ! grep -q "^Counter\.vi: aborted after [0-9]* passes$" "$dir/server.err" ||
    ! grep -qx "Counter\.vi: stopped after 20 passes" "$dir/server.err"; then
    fail "Counter.vi was not stopped and run again"
  fi
fi
# The client's lines: RemoteCount.vi's own, the wait said once.
if (($(grep -c -x -F "$waiting" "$dir/client.err") != 1)) ||
  grep -v "^RemoteCount\.vi: " "$dir/client.err" >/dev/null; then
  fail "the client printed more than RemoteCount.vi's lines, its wait once"
fi

kill -TERM "$client"
status=0
wait "$client" || status=$?
client=
if ((status != 0)); then
  fail "the client ended with status $status"
fi

# Closed while it waits, at a port where nobody listens.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir "$dir/waiting"
"$qbvi" -o "$dir/waiting/RemoteCount.vi" -e "field port \"i32\" = $port" -e 'field viName "string" = "Counter.vi"' \
  -e 'field control "string" = "Count"' -e "code \"$code\"" "$source" >"$dir/qbvi.out" 2>&1
(cd "$dir" && exec "$driver" RemoteCount.vi --match '^RemoteCount\.vi: waiting ' --close -- \
  "$program" -pref remote.pref waiting/RemoteCount.vi) >"$dir/client.err" 2>&1
status=$?
: >"$dir/server.err"
if ((status != 0)); then
  fail "RemoteCount.vi closed while it waited: status $status"
elif ! grep -qx "RemoteCount\.vi: aborted" "$dir/client.err" || grep -q "Count reads" "$dir/client.err"; then
  fail "RemoteCount.vi closed while it waited did not say that it was aborted"
fi
((failed == 0))
