#!/bin/sh
# Drives the real morvel's create-archive window through the X display as a
# user does, with xdotool: the window is started without a file, a folder is
# added through 添加文件夹 (ctrl-alt-O, the path typed into the folder dialog),
# 压缩 is clicked, and the window is closed with ctrl-Q once the list is
# empty again. The caller checks the archive.
#
#   drive_create_window.sh MORVEL FOLDER
#
# Exit status: 0 when every step was seen; otherwise the step that failed.
set -u
morvel=$1
folder=$2

fail() {
  echo "drive: $*" >&2
  kill "$pid" 2>/dev/null
  exit 1
}

"$morvel" &
pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Morvel$' | head -n 1)
[ -n "$window" ] || fail "no window"
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.5

# 添加文件夹: the folder dialog, its location typed in.
xdotool key --window "$window" ctrl+alt+o
dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '添加文件夹' | head -n 1)
[ -n "$dialog" ] || fail "no folder dialog"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
sleep 0.5
xdotool key --window "$dialog" ctrl+l
sleep 0.3
xdotool type --window "$dialog" --delay 20 "$folder"
sleep 0.3
xdotool key --window "$dialog" Return
sleep 1
if xdotool search --onlyvisible --name '添加文件夹' >/dev/null 2>&1; then
  # The location only moved the dialog into the folder; choose it.
  xdotool key --window "$dialog" Return
  sleep 1
fi
xdotool search --onlyvisible --name '添加文件夹' >/dev/null 2>&1 && fail "the folder dialog stayed"

# 压缩: the button at the lower right corner of the window.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH - 50)) $((HEIGHT - 25)) click 1
echo "clicked at $((WIDTH - 50)),$((HEIGHT - 25)) of ${WIDTH}x${HEIGHT}"
sleep 1
# The progress dialog comes and goes by itself.
for _ in $(seq 60); do
  xdotool search --onlyvisible --name '正在压缩' >/dev/null 2>&1 || break
  sleep 0.5
done

# 退出: with the list empty again the window closes without a question.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key ctrl+q
for _ in $(seq 40); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.25
done
kill -0 "$pid" 2>/dev/null && fail "morvel is still running (was the list emptied?)"
wait "$pid"
echo "exit=$?"
