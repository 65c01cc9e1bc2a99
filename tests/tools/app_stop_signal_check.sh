#!/bin/sh
# The application executable stopped by signals while a MIDI map and Console
# scenes hold unsaved changes, on a private X server (Xvfb) driven with
# xdotool, with a fresh profile whose preferences hold a MIDI module, a
# Console showing its scenes, a Patch bay and the Monitor. The user's menu
# resources give New Mapping and Record Scene the key Ctrl+J (the override
# folder a user may fill), and each change is made sure of by Ctrl+W, which
# must ask to save it (Escape keeps the window). Then, in these runs:
#   kill   SIGTERM, SIGKILL once the save-changes dialog is up: the
#          preferences read whole with every module, and each document's
#          recovery copy is beside them, named in the log and readable;
#   twice  SIGTERM twice: one dialog, then the process ends with status 0,
#          each recovery copy written and logged once;
#   quit   Ctrl+Q, then SIGTERM while its question is up: it counts as the
#          second, and the process ends with status 0 after writing the
#          recovery copies;
#   question  SIGTERM while a module's own save question (Ctrl+W) is up: it
#          counts as the second, so no question is stacked on it and the
#          process ends with status 0 after writing the recovery copies;
#   panel  SIGTERM while the Patch bay's Open panel (Ctrl+O) is up: the same;
#   message   started with a document that does not exist, SIGTERM while the
#          file message is up: the preferences are written whole and the
#          process ends with status 0.
# Usage: app_stop_signal_check.sh APP TOOL
app="$1"
tool="$2"
. "$(dirname "$0")/app_log.sh"
work="$(mktemp -d)"
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/home" "$work/config" "$work/runtime" "$work/data"
chmod 700 "$work/runtime"
cd "$work" || exit 1
unset XDG_CACHE_HOME XDG_STATE_HOME
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb
folder="$work/config/quorvane"
midi_copy="$folder/Recovered MIDI #1.dmd"
console_copy="$folder/Recovered Console #1.dms"

# Tenths of a second that starting, a window or a dialog may each take
# (sanitizer builds on a loaded machine are slow).
bound=600

fail() {
  echo "$*"
  [ -f "$run.err" ] && cat "$run.err"
  # What was on the screen and whether the application still ran.
  if [ -n "${DISPLAY:-}" ]; then
    for id in $(xdotool search --onlyvisible --name . 2> /dev/null); do
      echo "visible: $(xdotool getwindowname "$id" 2> /dev/null)"
    done
  fi
  [ -n "${pid:-}" ] && { kill -0 "$pid" 2> /dev/null && echo "the application runs" || echo "the application ended"; }
  exit 1
}

# A display of our own: Xvfb picks a free number and writes it; it does not
# reset when the last client goes, which a client connecting then may wait on.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> display.txt 2> xvfb.err &
xvfb_pid=$!
tenths=0
until [ -s display.txt ]; do
  [ "$tenths" -ge "$bound" ] && fail "Xvfb did not start: $(cat xvfb.err)"
  sleep 0.1
  tenths=$((tenths + 1))
done
DISPLAY=":$(head -n 1 display.txt)"
export DISPLAY

# The set-up and the menu keys.
"$tool" prefs init > /dev/null || fail "no preferences file"
printf '%s\n' \
  'flows/flow0/modules/module0/kind = "MIDI"' 'flows/flow0/modules/module0/subid = "MIDI"' \
  'flows/flow0/modules/module1/kind = "Console"' 'flows/flow0/modules/module1/subid = "Console"' \
  'flows/flow0/modules/module1/param/scenemode = "0 "' \
  'flows/flow0/modules/module2/kind = "Patch"' 'flows/flow0/modules/module2/subid = "Patch"' \
  'flows/flow0/modules/module3/kind = "Monitor"' 'flows/flow0/modules/module3/subid = "Monitor"' |
  "$tool" prefs load || fail "the set-up could not be stored"
resources="$(dirname "$0")/../../resources/UNMT"
mkdir -p "$work/data/quorvane/resources/UNMT"
for menu in QVMIDIWIN CONSOLE; do
  sed 's/^CAppCmd_Create\\n\([^\\]*\)\\n\\n$/CAppCmd_Create\\n\1\\nJ\\n/' "$resources/$menu.txt" \
    > "$work/data/quorvane/resources/UNMT/$menu.txt"
  grep -q '^CAppCmd_Create\\n.*\\nJ\\n$' "$work/data/quorvane/resources/UNMT/$menu.txt" ||
    fail "$menu: no item to give Ctrl+J"
done

# x ARGS...: xdotool, bounded in time. Keys are typed as a user types them,
# into the window that has the focus.
x() {
  timeout 60 xdotool "$@" || fail "$run: xdotool $* failed"
}

# visible TITLE: the visible windows titled TITLE, one id a line.
visible() {
  xdotool search --onlyvisible --name "^$1\$" 2> /dev/null
}

# await TITLE: waits until a window titled TITLE is visible; sets win.
await() {
  tenths=0
  until win="$(visible "$1" | head -n 1)" && [ -n "$win" ]; do
    if ! kill -0 "$pid" 2> /dev/null || [ "$tenths" -ge "$bound" ]; then fail "$run: no window \"$1\""; fi
    sleep 0.1
    tenths=$((tenths + 1))
  done
}

# gone TITLE: waits until no window titled TITLE is visible.
gone() {
  tenths=0
  while [ -n "$(visible "$1")" ]; do
    [ "$tenths" -ge "$bound" ] && fail "$run: the window \"$1\" stays"
    sleep 0.1
    tenths=$((tenths + 1))
  done
}

# idle: the main thread waits in poll again (the application read the
# signal or keys it was sent and did what they asked).
idle() {
  tenths=0
  until grep -q poll "/proc/$pid/wchan" 2> /dev/null; do
    [ "$tenths" -ge "$bound" ] && fail "$run: the application stays busy"
    sleep 0.1
    tenths=$((tenths + 1))
  done
}

# start NAME [DOCUMENT...]: starts the application and waits until it is up
# (SIGTERM is blocked for its signalfd and the main thread waits in poll)
# with its module windows shown.
start() {
  run="$1"
  shift
  "$app" "$@" > "$run.out" 2> "$run.err" < /dev/null &
  pid=$!
  tenths=0
  until grep -Eq '^SigBlk:.*[4567cdef][0-9a-f]{3}$' "/proc/$pid/status" 2> /dev/null && idle; do
    if ! kill -0 "$pid" 2> /dev/null || [ "$tenths" -ge "$bound" ]; then fail "$run: the application did not come up"; fi
    sleep 0.1
    tenths=$((tenths + 1))
  done
  await 'MIDI #1'
  await 'Console #1'
}

# focus_on ID: the focus is on window ID, and stays there once the
# application is idle again. At start the application gives the focus to a
# window of its own choosing, possibly after the test chose one: a key typed
# then would reach that window, and Ctrl+W to the Flow Chart quits.
focus_on() {
  tenths=0
  until [ "$(xdotool getwindowfocus 2> /dev/null)" = "$1" ]; do
    [ "$tenths" -ge "$bound" ] && fail "$run: the focus stays off the window $1"
    x windowfocus --sync "$1"
    idle
    tenths=$((tenths + 1))
  done
}

# ask_to_save TITLE: Ctrl+J in the window titled TITLE, then Ctrl+W, which
# must ask to save the change; win is then the question.
ask_to_save() {
  await "$1"
  x windowfocus --sync "$win"
  idle
  focus_on "$win"
  x key ctrl+j
  idle
  focus_on "$win"
  x key ctrl+w
  await Quorvane
}

# change TITLE: ask_to_save, and Escape answers Cancel.
change() {
  ask_to_save "$1"
  x windowfocus --sync "$win" key Escape
  gone Quorvane
  [ -n "$(visible "$1")" ] || fail "$run: \"$1\" closed although the save was cancelled"
}

# ends_with STATUS: the application ends, with that exit status.
ends_with() {
  tenths=0
  while kill -0 "$pid" 2> /dev/null && [ "$(awk '{print $3}' "/proc/$pid/stat" 2> /dev/null)" != Z ]; do
    [ "$tenths" -ge "$bound" ] && fail "$run: the application did not end"
    sleep 0.1
    tenths=$((tenths + 1))
  done
  wait "$pid"
  status=$?
  [ "$status" -eq "$1" ] || fail "$run: exit status $status"
}

# one_dialog: exactly one save-changes dialog is up.
one_dialog() {
  count="$(visible Quorvane | wc -l)"
  [ "$count" -eq 1 ] || fail "$run: $count save-changes dialogs are up"
}

# whole: the preferences hold every module.
whole() {
  "$tool" prefs dump > "$run.prefs" || fail "$run: the preferences do not read"
  kinds="$(sed -n 's|^flows/flow0/modules/module[0-9]*/kind = "\(.*\)"$|\1|p' "$run.prefs" | tr '\n' ' ')"
  [ "$kinds" = "MIDI Console Patch Monitor " ] || fail "$run: the preferences hold the modules $kinds"
}

# copies: the preferences are whole, and each recovery copy is named in the
# log once and readable: the scenes as a chunk file with the document's tags,
# the MIDI map as XML holding its mappings.
copies() {
  whole
  for copy in "$midi_copy" "$console_copy"; do
    [ -f "$copy" ] || fail "$run: no recovery copy $copy"
    named="$(grep -cF "written to $copy" "$run.err")"
    [ "$named" -eq 1 ] || fail "$run: the log names $copy $named times"
  done
  "$tool" chunks dump "$console_copy" > "$run.chunks" || fail "$run: the scenes' copy does not read"
  grep -q "ZOZO" "$run.chunks" && grep -q "DMXS" "$run.chunks" || fail "$run: the scenes' copy: $(cat "$run.chunks")"
  xmllint --noout "$midi_copy" || fail "$run: the MIDI map's copy is no XML"
  grep -q "<ZOZO_DMPT" "$midi_copy" || fail "$run: the MIDI map's copy holds no mapping: $(cat "$midi_copy")"
  rm -f "$midi_copy" "$console_copy"
}

start kill
change 'MIDI #1'
change 'Console #1'
rm -f "$folder/prefs.bin"
kill -TERM "$pid"
await Quorvane
one_dialog
kill -KILL "$pid"
wait "$pid" 2> /dev/null
copies

start twice
change 'MIDI #1'
change 'Console #1'
kill -TERM "$pid"
await Quorvane
idle
one_dialog
kill -TERM "$pid"
ends_with 0
copies

start quit
change 'MIDI #1'
change 'Console #1'
await 'Console #1'
x windowfocus --sync "$win"
x key ctrl+q
await Quorvane
idle
one_dialog
rm -f "$folder/prefs.bin"
kill -TERM "$pid"
ends_with 0
copies

start question
change 'MIDI #1'
ask_to_save 'Console #1'
idle
one_dialog
rm -f "$folder/prefs.bin"
kill -TERM "$pid"
ends_with 0
copies

start panel
change 'MIDI #1'
change 'Console #1'
await 'Patch #1'
focus_on "$win"
visible '.*' | sort > "$run.before"
x key ctrl+o
# The Open panel: a visible window that was not there before.
tenths=0
until visible '.*' | sort | comm -13 "$run.before" - | grep -q .; do
  [ "$tenths" -ge "$bound" ] && fail "$run: no Open panel came up"
  sleep 0.1
  tenths=$((tenths + 1))
done
idle
rm -f "$folder/prefs.bin"
kill -TERM "$pid"
ends_with 0
copies

start message "$work/missing.dmq"
await Message
idle
rm -f "$folder/prefs.bin"
kill -TERM "$pid"
ends_with 0
whole
echo "stopped safely"
