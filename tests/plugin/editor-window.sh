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

# differing_pixels A B [MASK [DIFF]]: the number of pixels whose colours in
# pictures A and B are further apart than the tolerance (ImageMagick's
# colour distance over 3 %, about 8 of 255 in one channel), the rectangle
# MASK ("X0,Y0 X1,Y1") left out; DIFF gets a picture of the differences.
differing_pixels() {
  local a=$1 b=$2 mask=${3:-} diff=${4:-null:} masked
  if [ -z "$mask" ]; then
    compare -metric AE -fuzz 3% "$a" "$b" "$diff" 2>&1 || true
    return
  fi
  masked=$(mktemp -d)
  convert "$a" -fill black -draw "rectangle $mask" "$masked/a.png"
  convert "$b" -fill black -draw "rectangle $mask" "$masked/b.png"
  compare -metric AE -fuzz 3% "$masked/a.png" "$masked/b.png" "$diff" 2>&1 || true
  rm -rf "$masked"
}

# matches_reference ID REFERENCE SECONDS [MASK]: waits until window ID shows
# the reviewed reference picture: the same size, and at most 0.2 % of the
# pixels (MASK left out, for a display that moves with the audio) differing
# by more than the tolerance; fails after SECONDS, with the last grab and a
# picture of its differences in ${TWL_FAILED_GRABS:-$TMPDIR}. A missing
# reference is written (once the picture has settled) only when
# TWL_WRITE_GRAPHICS_REFERENCES=1, and the check fails all the same, so that
# the new picture is looked at before it is trusted.
matches_reference() {
  local id=$1 reference=$2 seconds=$3 mask=${4:-} name work end grab size differing status=1
  name=$(basename "$reference" .png)
  work=$(mktemp -d)
  grab=$work/$name.png
  end=$(( $(date +%s) + seconds ))
  if [ ! -f "$reference" ]; then
    import -silent -window "$id" "$work/previous.png"
    while [ "$(date +%s)" -lt "$end" ]; do
      import -silent -window "$id" "$grab"
      [ "$(differing_pixels "$grab" "$work/previous.png" "$mask")" = 0 ] && break
      mv -f "$grab" "$work/previous.png"
    done
    if [ "${TWL_WRITE_GRAPHICS_REFERENCES:-}" = 1 ] && [ -f "$grab" ]; then
      cp "$grab" "$reference"
      echo "wrote new reference $reference; look at it, then run again"
    else
      echo "missing reference $reference"
    fi
    rm -rf "$work"
    return 1
  fi
  size=$(identify -format %wx%h "$reference")
  while :; do
    import -silent -window "$id" "$grab"
    if [ "$(identify -format %wx%h "$grab")" = "$size" ]; then
      differing=$(differing_pixels "$grab" "$reference" "$mask" "$work/$name.diff.png")
      if [ "$differing" -le $(( ${size%x*} * ${size#*x} / 500 )) ] 2>/dev/null; then
        status=0
        break
      fi
    else
      differing="all (the grab is $(identify -format %wx%h "$grab"), the reference $size)"
    fi
    [ "$(date +%s)" -lt "$end" ] || break
  done
  if [ "$status" -eq 0 ]; then
    echo "$name: $differing pixels differ by more than 3 %"
  else
    local failed=${TWL_FAILED_GRABS:-${TMPDIR:-/tmp}}
    cp "$grab" "$failed/$name.actual.png"
    cp "$work/$name.diff.png" "$failed/$name.diff.png" 2>/dev/null || true
    echo "$name: $differing pixels differ by more than 3 %; grab in $failed/$name.actual.png, differences in $failed/$name.diff.png"
  fi
  rm -rf "$work"
  return "$status"
}
