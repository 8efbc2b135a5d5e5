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

# settled_grab ID FILE SECONDS: grabs window ID into FILE once two grabs in
# a row are the same, so that no frame still on its way is in the picture;
# fails after SECONDS.
settled_grab() {
  local id=$1 file=$2 seconds=$3 end previous="$2.previous.png"
  end=$(( $(date +%s) + seconds ))
  import -silent -window "$id" "$previous" 2>/dev/null || true
  while [ "$(date +%s)" -lt "$end" ]; do
    import -silent -window "$id" "$file" 2>/dev/null || true
    if [ "$(compare -metric AE "$file" "$previous" null: 2>&1)" = 0 ]; then
      rm -f "$previous"
      return 0
    fi
    mv -f "$file" "$previous" 2>/dev/null || true
  done
  rm -f "$previous"
  return 1
}

# matches_reference GRAB REFERENCE: whether the grab and the reviewed
# reference picture differ by more than the tolerance (ImageMagick's colour
# distance over 3 %, about 8 of 255 in one channel) in at most 0.2 % of the
# pixels. On a mismatch the grab and a picture of the differences go to
# ${TWL_FAILED_GRABS:-$TMPDIR}. A missing reference is written only when
# TWL_WRITE_GRAPHICS_REFERENCES=1, and the check fails all the same, so that
# the new picture is looked at before it is trusted.
matches_reference() {
  local grab=$1 reference=$2 name failed differing pixels
  name=$(basename "$reference" .png)
  failed=${TWL_FAILED_GRABS:-${TMPDIR:-/tmp}}
  if [ ! -f "$reference" ]; then
    if [ "${TWL_WRITE_GRAPHICS_REFERENCES:-}" = 1 ]; then
      cp "$grab" "$reference"
      echo "wrote new reference $reference; look at it, then run again"
    else
      echo "missing reference $reference"
    fi
    return 1
  fi
  if [ "$(identify -format %wx%h "$grab")" != "$(identify -format %wx%h "$reference")" ]; then
    cp "$grab" "$failed/$name.actual.png"
    echo "$name: the grab is $(identify -format %wx%h "$grab"), the reference $(identify -format %wx%h "$reference"); grab in $failed/$name.actual.png"
    return 1
  fi
  differing=$(compare -metric AE -fuzz 3% "$grab" "$reference" "${grab%.png}.diff.png" 2>&1 || true)
  pixels=$(identify -format '%[fx:w*h]' "$reference")
  if ! [ "$differing" -le $(( pixels / 500 )) ] 2>/dev/null; then
    cp "$grab" "$failed/$name.actual.png"
    cp "${grab%.png}.diff.png" "$failed/$name.diff.png" 2>/dev/null || true
    echo "$name: $differing of $pixels pixels differ by more than 3 %; grab in $failed/$name.actual.png, differences in $failed/$name.diff.png"
    return 1
  fi
  echo "$name: $differing of $pixels pixels differ by more than 3 %"
}
