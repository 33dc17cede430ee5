#!/usr/bin/env bash
# Runs one program under a private X server of its own and returns the
# program's status: the server starts with four screens (24, 16 and 8 bits,
# and the unsupported depth 15), its own cookie and pinned fonts and
# resolution, and is killed when the program ends. The program finds the
# server's process id in QB_XSERVER_PID (to test the loss of the server). Tests and benchmarks that
# need a display run through it, so that input, focus and colormaps stay
# private to each program under ctest -j.
#   withx.sh PROGRAM [ARGUMENT...]
# No server within 60 seconds (a loaded machine starts many at once): a
# message and status 1.
set -uo pipefail

if (($# == 0)); then
  echo "usage: withx.sh PROGRAM [ARGUMENT...]" >&2
  exit 2
fi

fonts=/usr/share/fonts/X11
dir=$(mktemp -d "${TMPDIR:-/tmp}/withx.XXXXXX") || { echo "withx.sh: no temporary folder" >&2; exit 1; }
cookies=$dir/cookies
server=

finish() {
  if [[ -n $server ]]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

no_server() {
  echo "withx.sh: no X server: $1" >&2
  [[ -s $dir/server.log ]] && sed 's/^/  Xvfb: /' "$dir/server.log" >&2
  exit 1
}

command -v Xvfb >/dev/null || no_server "Xvfb is not installed (scripts/deps.sh installs it)"
command -v xauth >/dev/null || no_server "xauth is not installed (scripts/deps.sh installs it)"

# A fresh random cookie. The server reads every entry of its file whatever
# display it names, so the entry is written before the display number is
# known and added again under that number for the program.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
((${#cookie} == 32)) || no_server "no random cookie"
(umask 077 && : >"$cookies")
xauth -q -f "$cookies" add :0 MIT-MAGIC-COOKIE-1 "$cookie" 2>"$dir/server.log" ||
  no_server "xauth cannot write the cookie"

# The server writes its display number and a line end to the pipe when it is
# ready to take connections.
mkfifo "$dir/ready" || no_server "no pipe for the display number"
Xvfb -displayfd 3 -nolisten tcp -noreset -auth "$cookies" -dpi 75 \
  -fp "$fonts/misc/,$fonts/75dpi/:unscaled,$fonts/100dpi/:unscaled" \
  -screen 0 1280x1024x24 -screen 1 1024x768x16 -screen 2 1024x768x8 -screen 3 640x480x15 \
  3>"$dir/ready" </dev/null >"$dir/server.log" 2>&1 &
server=$!

number=
read -r -t 60 number <"$dir/ready"
[[ $number =~ ^[0-9]+$ ]] || no_server "Xvfb gave no display number within 60 seconds"
xauth -q -f "$cookies" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie" 2>>"$dir/server.log" ||
  no_server "xauth cannot write the cookie for display :$number"

DISPLAY=":$number" XAUTHORITY="$cookies" QB_XSERVER_PID="$server" "$@"
status=$?
exit "$status"
