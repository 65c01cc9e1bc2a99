#!/bin/sh
# The wheel over lists that scroll only sideways, on a private X server under
# a window manager (openbox), with real pointer input (xdotool): a Patch bay
# read from the set-up, whose input strip shows its first channels with a
# horizontal bar only. Over the strip the wheel turned down (button 5) moves the strip's picture and turned
# back up (button 4) brings the first channels back; the same with Shift
# held, and over the strip's scroll bar. The same over an Attenuator's
# fader strip (over the channels' numbers and over a fader), and over an
# equipment window's controls (40 of a definition in the user's equipment
# folder), over their names (first, before anything else has scrolled
# them) and over their values; a click on that
# window's vertical bar moves the controls too. SIGTERM ends with status 0.
# The pictures are read from the server (window_picture.py); each step
# prints one line or fails saying why.
# Usage: sideways_wheel_xvfb_check.sh APP TOOL
app="$1"
tool="$2"
here="$(cd "$(dirname "$0")" && pwd)"
command -v openbox >/dev/null || { echo "openbox is missing"; exit 77; }
. "$here/xvfb_session.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}:detect_leaks=0"

# An equipment definition of 40 controls, more than its window shows.
mkdir -p "$XDG_DATA_HOME/quorvane/Addition/Equipments" || fail "no equipment folder"
{
  echo "name: Forty Controls;"
  printf 'controls: '
  for n in $(seq 1 40); do
    [ "$n" -gt 1 ] && printf ', '
    printf '{ name: Control %d; channel: %d }' "$n" "$n"
  done
  echo ';'
} > "$XDG_DATA_HOME/quorvane/Addition/Equipments/forty.qvdef"
{
  echo 'flows/flow0/modules/module0/kind = "Patch"'
  echo 'flows/flow0/modules/module0/param/wpos = "20 60 620 360 "'
  echo 'flows/flow0/modules/module1/kind = "Fader"'
  echo 'flows/flow0/modules/module1/param/wpos = "640 60 1240 360 "'
  echo 'flows/flow0/modules/module2/kind = "Equipment"'
  echo 'flows/flow0/modules/module2/subid = "forty.qvdef"'
  echo 'flows/flow0/modules/module2/param/wpos = "20 420 720 840 "'
  echo 'flowchart/wpos = "740 880 1240 1000 "'
} | "$tool" prefs load || fail "the preferences could not be made"

openbox --sm-disable > openbox.out 2> openbox.err &
openbox_pid=$!
trap 'kill -KILL $openbox_pid 2>/dev/null; cleanup' EXIT
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 900 wm_running || { cat openbox.err; fail "openbox did not start"; }

"$app" > app.out 2> app.err < /dev/null &
app_pid=$!
trap 'kill -KILL $app_pid $openbox_pid 2>/dev/null; cleanup' EXIT

# The window whose title begins with NAME (the program's name follows).
window() { xdotool search --onlyvisible --name "^$1" 2>/dev/null | head -n1; }
alive() { kill -0 "$app_pid" 2>/dev/null && [ "$(awk '{print $3}' "/proc/$app_pid/stat" 2>/dev/null)" != Z ]; }
ended() { ! alive; }
# picture NAME LEFT TOP RIGHT BOTTOM: a digest of that part of window NAME.
picture() { python3 "$here/window_picture.py" hash "$(window "$1")" "$2" "$3" "$4" "$5"; }
# settled NAME RECT...: sets `shown` to the part's digest once two readings a
# fifth of a second apart agree.
settled() {
  name="$1"
  shift
  shown="$(picture "$name" "$@")" || return 1
  sleep 0.2
  [ "$(picture "$name" "$@")" = "$shown" ]
}
moved() { [ "$(picture "$@")" != "$before" ]; }
back() { [ "$(picture "$@")" = "$before" ]; }
# activate NAME: a click on the title bar of window NAME brings it forward
# (again while the window manager was still placing windows; on a loaded
# machine each try waits up to 10 s): the strips take the wheel in the
# window in front.
activate() {
  active() { xdotool getactivewindow getwindowname | grep -q "^$1"; }
  for try in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --sync --window "$(window "$1")" 100 0
    eval "$(xdotool getmouselocation --shell)"
    xdotool mousemove "$X" $((Y - 8)) click 1
    wait_for 100 active "$1" && return
  done
  fail "a click did not bring $1 forward ($(xdotool getactivewindow getwindowname))"
}
# wheel_moves_strip NAME X Y WHAT MODIFIER LEFT TOP RIGHT BOTTOM: the pointer
# at X, Y of window NAME; three notches down (with MODIFIER held, unless it
# is "none") change the picture of the strip (the rectangle), three up bring
# it back.
wheel_moves_strip() {
  name="$1" x="$2" y="$3" what="$4" modifier="$5"
  shift 5
  xdotool mousemove --sync --window "$(window "$name")" "$x" "$y"
  wait_for 100 settled "$name" "$@" || fail "$name: the strip does not settle"
  before="$shown"
  turn() {
    if [ "$modifier" = none ]; then
      xdotool click --repeat 3 --delay 50 "$1"
    else
      xdotool keydown "$modifier" click --repeat 3 --delay 50 "$1" keyup "$modifier"
    fi
  }
  turn 5
  wait_for 100 moved "$name" "$@" || { cat app.err; fail "$name: the wheel $what does not move the strip"; }
  turn 4
  wait_for 100 back "$name" "$@" || fail "$name: the wheel turned back $what does not bring the first ones back"
  echo "$name: the wheel $what moves the strip and back"
}

shown() { [ -n "$(window 'Patch bay #1')" ] && [ -n "$(window 'Attenuator #1')" ] && [ -n "$(window 'forty.qvdef #1')" ]; }
wait_for 900 shown || { cat app.err; fail "the Patch bay, the Attenuator and the equipment window do not show"; }

# Where the strips lie in the windows, as the layouts place them with the
# test fonts: the Patch bay's input strip (the pointer over the jacks'
# numbers, then over its scroll bar above them), the Attenuator's faders (the
# pointer over the channels' numbers, then over a fader).
patch_strip="75 76 575 120"
activate 'Patch bay #1'
wheel_moves_strip 'Patch bay #1' 300 98 "over the input strip" none $patch_strip
wheel_moves_strip 'Patch bay #1' 300 98 "with Shift over the input strip" shift $patch_strip
wheel_moves_strip 'Patch bay #1' 300 83 "over the input strip's scroll bar" none $patch_strip
fader_strip="200 82 590 245"
activate 'Attenuator #1'
wheel_moves_strip 'Attenuator #1' 400 88 "over the fader strip" none $fader_strip
wheel_moves_strip 'Attenuator #1' 415 160 "over a fader" none $fader_strip
# The equipment window's controls (names and values, 40 of them, some 25
# shown) scroll with the wheel over either column, and with a click on the
# vertical bar's lower arrow.
controls="0 70 125 410"
activate 'forty.qvdef #1'
wheel_moves_strip 'forty.qvdef #1' 40 220 "over the controls' names" none $controls
wheel_moves_strip 'forty.qvdef #1' 100 220 "over the controls' values" none $controls
xdotool mousemove --sync --window "$(window 'forty.qvdef #1')" 100 220
wait_for 100 settled 'forty.qvdef #1' $controls || fail "the controls do not settle"
before="$shown"
xdotool mousemove --sync --window "$(window 'forty.qvdef #1')" 691 416 click 1
wait_for 100 moved 'forty.qvdef #1' $controls || fail "a click on the vertical bar's lower arrow does not move the controls"
echo "forty.qvdef #1: the vertical bar moves the controls"
! grep -Eq 'AddressSanitizer|runtime error' app.err || { cat app.err; fail "a sanitizer report"; }
kill -TERM "$app_pid"
wait_for 300 ended || fail "SIGTERM did not end the application"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 0 ] || { cat app.err; fail "exit status $status"; }
echo "status 0"
