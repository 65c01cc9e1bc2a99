#!/bin/sh
# Ctrl+W sent to a module window closes that window only. The application
# starts on a private X server (no window manager) with four module windows
# besides the Flow chart; Ctrl+W goes to each module window in turn: to the
# window with the focus as typed keys (XTEST, real times), to the others as
# sent key events (XSendEvent, time 0, the way automation and remote
# desktops deliver keys without moving the focus first), which the
# application hands from its focus window to the window they were sent to.
# After each key exactly that window is gone, the others and the Flow chart
# are still there and the application runs; at the end it stops on SIGTERM
# with status 0.
# Usage: app_close_key_xvfb_check.sh APP TOOL
app="$1"
tool="$2"
. "$(dirname "$0")/xvfb_session.sh"

{
  echo 'flows/flow0/modules/module0/kind = "Monitor"'
  echo 'flows/flow0/modules/module1/kind = "Test"'
  echo 'flows/flow0/modules/module2/kind = "Regulator"'
  echo 'flows/flow0/modules/module3/kind = "Delay"'
} | "$tool" prefs load || fail "the preferences could not be made"

"$app" > app.out 2> app.err < /dev/null &
app_pid=$!
trap 'kill -KILL "$app_pid" 2>/dev/null; cleanup' EXIT

# window NAME: the id of the visible window of that title.
window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
shown() { [ -n "$(window "$1")" ]; }
# focus_settled: the focus is on a shown window of the application (after a
# window closes, the application gives the focus to another of its windows).
focus_settled() {
  focus="$(xdotool getwindowfocus 2>/dev/null)"
  [ -n "$focus" ] && xdotool search --onlyvisible --name '^(Flow Chart|Monitor #1|Test #1|Regulator #1|Delay #1)$' |
    grep -qx "$focus"
}
# close_key ID: Ctrl+W to the window ID. xdotool types the keys of
# `key --window` (XTEST) when that window has the focus, and checks the focus
# anew for each key: the press closes the window, the application moves the
# focus, and the release then goes as a sent event to a window that is gone,
# leaving Ctrl and W held in the server, whose repeat would close the window
# that has the focus now. The window with the focus gets typed keys, the
# others sent ones; the keyup lets go of whatever typed key is still held.
close_key() {
  wait_for 300 focus_settled ||
    fail "the focus settles on no window of the application (focus: $(xdotool getwindowfocus getwindowname 2>&1))"
  if [ "$(xdotool getwindowfocus)" = "$1" ]; then
    xdotool key ctrl+w
    echo typed >> keys.txt
  else
    # The window may be gone before the key's release reaches it; xdotool's
    # complaint about that is no failure of ours.
    xdotool key --window "$1" ctrl+w 2> /dev/null
    echo sent >> keys.txt
  fi
  xdotool keyup ctrl+w
}

names="Monitor #1
Test #1
Regulator #1
Delay #1"
for title in "Flow Chart" $(echo "$names" | tr ' ' '_'); do
  title="$(echo "$title" | tr '_' ' ')"
  wait_for 900 shown "$title" || { cat app.err; fail "$title does not show"; }
done
: > closed.txt
for name in $(echo "$names" | tr ' ' '_'); do
  name="$(echo "$name" | tr '_' ' ')"
  close_key "$(window "$name")"
  wait_for 300 sh -c "! xdotool search --onlyvisible --name '^$name\$' | grep -q ." || fail "Ctrl+W left $name open"
  kill -0 "$app_pid" 2>/dev/null || { cat app.err; fail "Ctrl+W to $name ended the application"; }
  echo "$name" >> closed.txt
  for other in "Flow Chart" $(echo "$names" | grep -vxF -f closed.txt | tr ' ' '_'); do
    other="$(echo "$other" | tr '_' ' ')"
    shown "$other" || fail "Ctrl+W to $name closed $other"
  done
  echo "closed $name"
done
# The application hands keys over only when they were sent to a window
# without the focus.
grep -qx sent keys.txt || fail "no Ctrl+W went to a window without the focus"
sleep 0.5
kill -0 "$app_pid" 2>/dev/null || { cat app.err; fail "the application ended"; }
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
[ "$status" -eq 0 ] || { cat app.err; fail "exit status $status"; }
echo "status 0"
