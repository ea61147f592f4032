# A virtual X server of our own, for the scripts that run the game in a real window.
# Source this file, then: start_xvfb FOLDER [WIDTHxHEIGHT]   (sets XVFB_PID and DISPLAY; 1 when
# none starts). The screen is 1280 x 1024 unless a size is given (always 24 bits deep).
#
# The server picks its own display number and tells us which (-displayfd), only once it
# listens. Choosing a free number ourselves from the lock files is not enough: X servers
# also listen on abstract sockets, which other containers on the same network may share, so
# a number free in our /tmp can belong to someone else's server, and our clients would talk
# to it until it goes away.
XVFB_PID=
start_xvfb() {
  local dir=$1 size=${2:-1280x1024}
  : >"$dir/xvfb.display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp \
    3>"$dir/xvfb.display" >"$dir/xvfb.log" 2>&1 &
  XVFB_PID=$!
  local n=
  for _ in $(seq 200); do
    # The number is written whole, with its newline, once the server listens.
    read -r n <"$dir/xvfb.display" && [[ $n =~ ^[0-9]+$ ]] && break
    n=
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$n" ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
    kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
    return 1
  fi
  export DISPLAY=":$n"
}

# xvfb_gone FOLDER: when our server has ended, says so with the end of its log (and is true).
xvfb_gone() {
  [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null && return 1
  echo "the virtual X server has ended; its log ends:"
  tail -n 20 "$1/xvfb.log" 2>/dev/null | sed 's/^/  /'
  return 0
}
