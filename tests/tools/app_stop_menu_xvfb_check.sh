#!/bin/sh
# A stop signal while a pop-up menu is open, on a private X server under a
# window manager (openbox), with real input (xdotool): a Console whose scenes
# hold one recorded scene (Ctrl+J, the key the user's menu resources give
# Record Scene), not saved, and whose scenes are then hidden (Ctrl+K, given
# to Show Scenes) so that its channels fill the window. A click on the first channel's mode opens the
# channel-mode menu, which runs a loop of its own (QMenu::exec); SIGTERM
# then ends the application at once with status 0, without a question, the
# preferences holding the set-up and the log naming one recovery copy, the
# Console's, once.
# A channel's mode lies under its number at the top of its cell, where the
# fonts put it: clicks walk up a column of the window from below the cells
# until the menu opens (a click on a fader or the space below only moves a
# level).
# Each step prints one line or fails saying why.
# With "drag" the loop is a drag's instead (QDrag::exec): a press on the
# Monitor where no channel lies, and the pointer moved on in small steps
# while the button is down, start a drag of a scene of its levels, whose
# picture is a window of the application that the window manager leaves
# alone, as a menu is.
# Usage: app_stop_menu_xvfb_check.sh APP TOOL [menu|drag]
app="$1"
tool="$2"
loop="${3:-menu}"
here="$(cd "$(dirname "$0")" && pwd)"
command -v openbox >/dev/null || { echo "openbox is missing"; exit 77; }
. "$here/xvfb_session.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}:detect_leaks=0"

# A Console showing its scenes and a Monitor; the Flow chart out of their
# way.
{
  echo 'flows/flow0/modules/module0/kind = "Console"'
  echo 'flows/flow0/modules/module0/subid = "Console"'
  echo 'flows/flow0/modules/module0/param/scenemode = "0 "'
  echo 'flows/flow0/modules/module0/param/wpos = "40 80 640 600 "'
  echo 'flows/flow0/modules/module1/kind = "Monitor"'
  echo 'flows/flow0/modules/module1/subid = "Monitor"'
  echo 'flows/flow0/modules/module1/param/wpos = "700 80 1200 400 "'
  echo 'flowchart/wpos = "700 700 1200 980 "'
} | "$tool" prefs load || fail "the preferences could not be made"
resources="$here/../../resources/UNMT"
mkdir -p "$work/data/quorvane/resources/UNMT"
sed -e 's/^CAppCmd_Create\\n\([^\\]*\)\\n\\n$/CAppCmd_Create\\n\1\\nJ\\n/' \
  -e 's/^CCslCmd_ScnMode\\n\([^\\]*\)\\n\\n$/CCslCmd_ScnMode\\n\1\\nK\\n/' "$resources/CONSOLE.txt" \
  > "$work/data/quorvane/resources/UNMT/CONSOLE.txt"
grep -q '^CAppCmd_Create\\n.*\\nJ\\n$' "$work/data/quorvane/resources/UNMT/CONSOLE.txt" ||
  fail "no Record Scene item to give Ctrl+J"
grep -q '^CCslCmd_ScnMode\\n.*\\nK\\n$' "$work/data/quorvane/resources/UNMT/CONSOLE.txt" ||
  fail "no Show Scenes item to give Ctrl+K"
copy="$work/config/quorvane/Recovered Console #1.dms"

openbox --sm-disable > openbox.out 2> openbox.err &
openbox_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 900 wm_running || { cat openbox.err; fail "openbox did not start"; }

"$app" > app.out 2> app.err < /dev/null &
app_pid=$!
trap 'kill -KILL $app_pid $openbox_pid 2>/dev/null; cleanup' EXIT

alive() { kill -0 "$app_pid" 2>/dev/null && [ "$(awk '{print $3}' "/proc/$app_pid/stat" 2>/dev/null)" != Z ]; }
ended() { ! alive; }
# idle: the main thread waits in poll (it did what it was sent); SIGTERM is
# blocked for the signalfd once the application is set up.
idle() {
  alive || { cat app.err; fail "the application ended"; }
  grep -q poll "/proc/$app_pid/wchan" 2>/dev/null
}
up() { idle && grep -Eq '^SigBlk:.*[4567cdef][0-9a-f]{3}$' "/proc/$app_pid/status"; }
window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
console_shown() { [ -n "$(window '^Console #1')" ]; }
# An open pop-up menu or a drag's picture: a visible window of the
# application that the window manager leaves alone (override-redirect),
# at least WIDTH wide when given.
loop_open() {
  for id in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    xwininfo -id "$id" 2>/dev/null > loop.txt
    grep -q 'Override Redirect State: yes' loop.txt &&
      [ "$(sed -n 's/^ *Width: *//p' loop.txt)" -ge "${1:-0}" ] && return 0
  done
  return 1
}
focused() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$console" ]; }

step_console_shows() {
  wait_for 900 up || { cat app.err; fail "the application did not come up"; }
  wait_for 900 console_shown || { cat app.err; fail "the Console does not show"; }
  console="$(window '^Console #1')"
  echo "the Console shows"
}

step_scene_recorded() {
  wait_for 300 idle || fail "the application stays busy"
  for try in 1 2 3 4 5 6 7 8; do
    xdotool windowactivate --sync "$console" 2>/dev/null
    wait_for 100 focused && break
  done
  focused || fail "the Console does not take the focus"
  xdotool key --clearmodifiers ctrl+j
  wait_for 300 idle || fail "the application stays busy after Ctrl+J"
  xdotool key --clearmodifiers ctrl+k
  wait_for 300 idle || fail "the application stays busy after Ctrl+K"
  echo "a scene is recorded"
}

step_menu_opens() {
  eval "$(xdotool getwindowgeometry --shell "$console")"
  # A column in the middle of the window, right of the row captions; one a
  # little further when the first meets the line between two cells.
  for dx in 0 9 18; do
    x=$((X + WIDTH / 2 + dx))
    y=$((Y + HEIGHT - 4))
    while [ "$y" -gt "$Y" ] && ! loop_open; do
      xdotool mousemove --sync "$x" "$y" click 1
      wait_for 300 idle || fail "the application stays busy after a click"
      y=$((y - 4))
    done
    loop_open && break
  done
  loop_open || { cat app.err; fail "no click on the Console opened its channel-mode menu"; }
  echo "a click on a channel's mode opens its menu"
}

step_drag_runs() {
  monitor="$(window '^Monitor')"
  [ -n "$monitor" ] || fail "the Monitor does not show"
  # The place of the window itself (xdotool adds the frame's offset).
  xwininfo -id "$monitor" > monitor.txt
  X="$(sed -n 's/^ *Absolute upper-left X: *//p' monitor.txt)"
  Y="$(sed -n 's/^ *Absolute upper-left Y: *//p' monitor.txt)"
  WIDTH="$(sed -n 's/^ *Width: *//p' monitor.txt)"
  HEIGHT="$(sed -n 's/^ *Height: *//p' monitor.txt)"
  # Presses walk up the window's right edge from its bottom: the status
  # line, then the margins right of the channel groups' bars and the empty
  # cells past the last group (a press on a bar would pick its channel
  # instead). Each pointer step is waited for, until one starts a drag: its
  # picture is the Monitor's content, as wide as the window (half as wide
  # in the server's pixels on a screen Qt scales by two; a tool tip is
  # narrower).
  wide=$((WIDTH / 3))
  x=$((X + WIDTH - 2))
  y=$((Y + HEIGHT - 2))
  while [ "$y" -gt "$Y" ] && ! loop_open "$wide"; do
    xdotool mousemove --sync "$x" "$y" mousedown 1
    wait_for 300 idle || fail "the application stays busy after a press"
    for step in 1 2 3 4 5 6; do
      xdotool mousemove --sync $((x - 3 * step)) $((y - 3 * step))
      wait_for 300 idle || fail "the application stays busy after a pointer move"
      loop_open "$wide" && break
    done
    loop_open "$wide" && break
    xdotool mouseup 1
    wait_for 300 idle || fail "the application stays busy after a release"
    y=$((y - 4))
  done
  loop_open "$wide" || { cat app.err; fail "no press and move on the Monitor started a drag"; }
  echo "a press and a move on the Monitor start a drag"
}

step_sigterm_ends_at_once() {
  kill -TERM "$app_pid"
  wait_for 300 ended || { [ -n "$(window '^Quorvane')" ] && echo "a window titled Quorvane is up"; cat app.err; fail "SIGTERM with the $loop loop running did not end the application"; }
  wait "$app_pid"
  status=$?
  app_pid=""
  [ "$status" -eq 0 ] || { cat app.err; fail "exit status $status"; }
  echo "status 0"
}

step_one_recovery_copy() {
  [ -f "$copy" ] || { cat app.err; fail "no recovery copy $copy"; }
  named="$(grep -cF "was written to $copy" app.err)"
  copies="$(grep -c 'was written to' app.err)"
  [ "$named" -eq 1 ] && [ "$copies" -eq 1 ] || { cat app.err; fail "the log names $copies recovery copies, the Console's $named times"; }
  "$tool" prefs dump > prefs.txt || fail "the preferences do not read"
  kinds="$(sed -n 's|^flows/flow0/modules/module[0-9]*/kind = "\(.*\)"$|\1|p' prefs.txt | tr '\n' ' ')"
  [ "$kinds" = "Console Monitor " ] || fail "the preferences hold the modules $kinds"
  echo "the log names the Console's recovery copy once"
}

case "$loop" in
  menu) opens=step_menu_opens ;;
  drag) opens=step_drag_runs ;;
  *) fail "no loop $loop" ;;
esac
for step in step_console_shows step_scene_recorded "$opens" step_sigterm_ends_at_once step_one_recovery_copy; do
  "$step"
done
