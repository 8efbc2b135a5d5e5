# Sourced by the checks of the plug-in's editor in real hosts: finds the
# editor's X window once it shows a drawn editor. Needs xwininfo (x11-utils)
# and ImageMagick's import and identify.

# editor_window PID SIZE SECONDS: prints the id of the first window of SIZE
# pixels (e.g. 534x404) that shows at least 100 colours (a host's empty
# window or a blank GL surface shows one or two) while process PID lives;
# fails when PID ends or after SECONDS.
editor_window() {
  local pid=$1 size=$2 seconds=$3 end id colours
  end=$(( $(date +%s) + seconds ))
  while [ "$(date +%s)" -lt "$end" ]; do
    kill -0 "$pid" 2>/dev/null || return 1
    for id in $(xwininfo -root -tree 2>/dev/null | awk -v s=" $size+" 'index($0, s) { print $1 }'); do
      colours=$(import -silent -window "$id" miff:- 2>/dev/null | identify -format %k - 2>/dev/null || true)
      if [ "${colours:-0}" -ge 100 ] 2>/dev/null; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.2
  done
  return 1
}

# stop_cleanly PID SECONDS: SIGINT, then waits for the process (a child of
# this shell) to end and puts its status in stop_status; fails (after
# SIGKILL) when it outlived SECONDS.
stop_status=
stop_cleanly() {
  local pid=$1 seconds=$2 i
  stop_status=0
  kill -INT "$pid" 2>/dev/null || true
  for i in $(seq 1 $(( seconds * 10 ))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 1
  fi
  wait "$pid" || stop_status=$?
}
