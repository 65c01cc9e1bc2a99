#!/bin/sh
# Ctrl+W sent to a module window closes that window only. The application
# starts on a private X server (no window manager) with four module windows
# besides the Flow chart; Ctrl+W goes to each module window in turn as a
# synthetic key event (the way automation and remote desktops deliver keys,
# without moving the focus first). After each key exactly that window is
# gone, the others and the Flow chart are still there and the application
# runs; at the end it stops on SIGTERM with status 0.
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
  # The window may be gone before the key's release reaches it; xdotool's
  # complaint about that is no failure of ours.
  xdotool key --window "$(window "$name")" ctrl+w 2> /dev/null
  wait_for 300 sh -c "! xdotool search --onlyvisible --name '^$name\$' | grep -q ." || fail "Ctrl+W left $name open"
  kill -0 "$app_pid" 2>/dev/null || { cat app.err; fail "Ctrl+W to $name ended the application"; }
  echo "$name" >> closed.txt
  for other in "Flow Chart" $(echo "$names" | grep -vxF -f closed.txt | tr ' ' '_'); do
    other="$(echo "$other" | tr '_' ' ')"
    shown "$other" || fail "Ctrl+W to $name closed $other"
  done
  echo "closed $name"
done
sleep 0.5
kill -0 "$app_pid" 2>/dev/null || { cat app.err; fail "the application ended"; }
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
[ "$status" -eq 0 ] || { cat app.err; fail "exit status $status"; }
echo "status 0"
