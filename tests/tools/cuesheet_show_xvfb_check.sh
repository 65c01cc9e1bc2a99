#!/bin/sh
# A show run from the cue sheet as a technician runs it, on a private X
# server: a Console (scenes "1" and "2", numbered and named so, put slot 1
# at 255 and 100) feeds an Art-Net output on universe 11 (which no other
# check uses), and the application opens show.dmq from its command line
# with the cue sheet in time mode. What reaches the wire is read with
# `quorvane-tool net listen` (run it inside tools/isolated: the broadcasts
# stay in the private network). Each step is a function, run in the order
# of the list at the end, that prints one line or fails saying why; a new
# behaviour is one more step in that list.
# Steps: the sequences window the sheet was saved with shows (while it
# shows, the sheet plays its first sequence) and Ctrl+W in it hides it; the
# clock fires the main list's cues; a click on an empty part of the sheet
# and the typed cue key "q" fire "Preset"; Ctrl+3 runs the clock again; Ctrl+4 captures a cue at the
# running time, which the saved sheet holds; scene selections sent by
# oscsend to the OSC input (Cue Sheet > Receive OSC Scenes on) fire the cue
# of that name and of that index; SIGTERM ends with status 0.
# The sheet's Console operations name no module (an empty name, as stored):
# they reach the Console that carries its kind's name.
# Usage: cuesheet_show_xvfb_check.sh APP TOOL SHOW.dmq
app="$1"
tool="$2"
show="$3"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/xvfb_session.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}:detect_leaks=0"

cp "$show" show.dmq || fail "the sheet could not be copied"
python3 "$here/console_scene_file.py" scenes.dms 1=255 2=100 || fail "the scene file could not be made"

osc_port="$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')" ||
  fail "no free UDP port"
scenes="$("$tool" path to-location "$work/scenes.dms")" || fail "no location for the scene file"
{
  echo 'flows/flow0/modules/module0/kind = "Console"'
  echo "flows/flow0/modules/module0/param/scenefile = \"$scenes\""
  # The scene list shows (operations select scenes only then), and scenes
  # cross at once.
  echo 'flows/flow0/modules/module0/param/scenemode = "0 "'
  for time in xudtime xuftime xddtime xdftime xwttime; do
    echo "flows/flow0/modules/module0/param/$time = \"0 \""
  done
  echo 'flows/flow0/modules/module1/kind = "ArtNet"'
  echo 'flows/flow0/modules/module1/param/txuniv = "11 "'
  echo 'flows/flow0/modules/module1/param/txenable = "1 "'
  echo 'cuesheet/timesync = "1 "'
  # OSC input on a free port, and the cue sheet's Receive OSC Scenes.
  echo 'prefs/osus = "1 "'
  echo "prefs/ospt = \"$osc_port \""
  echo 'prefs/cssr = "1 "'
} | "$tool" prefs load || fail "the preferences could not be made"

# The module set-up travels in the sheet and replaces the running one when
# the sheet is opened: the sheet takes the set-up of an application started
# from these preferences, from the recovery copy of a sheet it was stopped
# with (a capture made it unsaved).
sheet_window() { xdotool search --onlyvisible --name 'Cue Sheet' 2>/dev/null | head -n1; }
sheet_shown() { [ -n "$(sheet_window)" ]; }
# all_shown: the sheet and the two module windows (each takes the focus as it comes).
all_shown() {
  sheet_shown && xdotool search --onlyvisible --name '^Art-Net #1' >/dev/null 2>&1 &&
    xdotool search --onlyvisible --name '^Console #1' >/dev/null 2>&1
}
keys() { xdotool key --clearmodifiers "$@"; }
# click_empty_part: a click near the sheet's lower right corner, inside the
# grid below its rows, takes the focus from any field.
click_empty_part() {
  sheet="$(sheet_window)"
  eval "$(xdotool getwindowgeometry --shell "$sheet")"
  # No window manager: the module windows may lie over the sheet.
  xdotool windowraise "$sheet"
  xdotool windowfocus "$sheet"
  wait_for 50 sh -c "[ \"\$(xdotool getwindowfocus)\" = $sheet ]"
  xdotool mousemove --window "$sheet" -- $((WIDTH - 60)) $((HEIGHT - 60)) click 1
  sleep 0.3
}
# The first signal writes the copy and asks whether to save; the second
# ends the application. A loaded machine may still be reading the capture's
# keys when the signal comes: the sheet is then unchanged and the first
# signal ends the application; the set-up is then made again.
copy_path() { sed -n 's/^.*The unsaved document of Cue Sheet was written to //p' setup.err | head -n1; }
copy_written() { [ -n "$(copy_path)" ]; }
ended() { ! kill -0 "$app_pid" 2>/dev/null || [ "$(awk '{print $3}' "/proc/$app_pid/stat" 2>/dev/null)" = Z ]; }
copy_or_end() { copy_written || ended; }
trap 'kill -KILL $app_pid 2>/dev/null; cleanup' EXIT
for try in 1 2 3 4 5; do
  "$app" > setup.out 2> setup.err < /dev/null &
  app_pid=$!
  wait_for 900 all_shown || { cat setup.err; fail "the cue sheet and the modules do not show"; }
  sleep 1
  click_empty_part
  keys ctrl+4
  sleep 0.5
  kill -TERM "$app_pid"
  wait_for 300 copy_or_end
  copy_written && break
  ended || break  # neither a copy nor an end: said below
  wait "$app_pid"
done
copy_written || { cat setup.err; fail "no sheet holds the set-up"; }
kill -TERM "$app_pid"
wait_for 300 ended || fail "a second SIGTERM did not end the application"
wait "$app_pid"
app_pid=""
copy="$(copy_path)"
python3 - "$copy" show.dmq <<'EOF' || fail "the set-up could not be put into the sheet"
import struct, sys

def chunks(data):
    at = 0
    while len(data) - at >= 8:
        (length,) = struct.unpack(">I", data[at + 4:at + 8])
        yield data[at:at + 8 + length + (length & 1)]
        at += 8 + length + (length & 1)

def is_setup(part):
    return part[:4] == b"ZOZO" and part[8:12] == b"SSHT"

with open(sys.argv[1], "rb") as f:
    setup = next(part for part in chunks(f.read()[12:]) if is_setup(part))
with open(sys.argv[2], "rb") as f:
    sheet = f.read()
body = b"".join(setup if is_setup(part) else part for part in chunks(sheet[12:]))
with open(sys.argv[2], "wb") as f:
    f.write(b"ZOZO" + struct.pack(">I", 4 + len(body)) + sheet[8:12] + body)
EOF

"$tool" net listen artnet 11 --seconds 600 > wire.txt 2> wire.err &
listen_pid=$!
app_pid=""
trap 'kill -KILL $app_pid $listen_pid 2>/dev/null; cleanup' EXIT
wait_for 300 grep -q listening wire.txt || { cat wire.err; fail "the Art-Net listener did not start"; }

"$app" "$work/show.dmq" > app.out 2> app.err < /dev/null &
app_pid=$!

# level: slot 1's level in the wire's last line (0 when not named there).
level() {
  tail -n1 wire.txt | tr ' ' '\n' | sed -n 's/^1=//p' | grep . || echo 0
}
# wire_after LINES LEVEL: a line past the first LINES of the wire shows slot 1 at LEVEL.
wire_after() {
  tail -n +"$(($1 + 1))" wire.txt | grep -Eq "(:| )1=$2( |\$)"
}
lines() { wc -l < wire.txt; }
now_ms() { date +%s%3N; }

step_window_shows() {
  wait_for 900 all_shown || { cat app.err; fail "the cue sheet and the modules do not show"; }
  sheet="$(sheet_window)"
  echo "the cue sheet shows"
}

step_sequences_window_shows() {
  # show.dmq was saved with it open ('sqwo' 1).
  seq_shown() { xdotool search --onlyvisible --name '^Sequences' >/dev/null 2>&1; }
  wait_for 100 seq_shown || {
    xdotool search --onlyvisible --name . getwindowname %@
    fail "the sequences window the sheet was saved with does not show"
  }
  echo "the sequences window shows"
  # While it shows, the sheet plays its first sequence; Ctrl+W in it hides
  # it, and the main cue list is current again, played from the start.
  seq_window="$(xdotool search --onlyvisible --name '^Sequences' | head -n1)"
  xdotool windowraise "$seq_window"
  xdotool windowfocus "$seq_window"
  wait_for 50 sh -c "[ \"\$(xdotool getwindowfocus)\" = $seq_window ]"
  keys ctrl+w
  seq_hidden() { ! seq_shown; }
  wait_for 100 seq_hidden || fail "Ctrl+W did not close the sequences window"
  sheet="$(sheet_window)"
  xdotool windowraise "$sheet"
  xdotool windowfocus "$sheet"
  wait_for 50 sh -c "[ \"\$(xdotool getwindowfocus)\" = $sheet ]"
  clock_from="$(lines)"
  keys ctrl+1
  keys ctrl+3
}

step_clock_fires_the_cues() {
  # The main list played from the start (the sheet also starts by itself a
  # second after it opened, in time mode with a loop): cue 0 at 1 s selects
  # scene 1, cue 1 at 2 s scene 2.
  # Only what the wire shows after the return to the start counts: the
  # second cue has fired once slot 1 shows 100 there.
  wait_for 300 wire_after "${clock_from:-0}" 100 || {
    cat wire.txt app.err
    xdotool search --onlyvisible --name . getwindowname %@
    fail "the clock did not bring slot 1 to 100"
  }
  echo "the clock fires the cues: 1=100"
}

step_click_empty_part() { click_empty_part; }

step_ctrl2_ctrl1_stop_and_return() {
  keys ctrl+2
  keys ctrl+1
  sleep 0.5
}

step_typed_key_fires_its_cue() {
  before="$(lines)"
  keys q
  wait_for 100 wire_after "$before" 255 || { cat wire.txt; fail "typing q did not fire Preset (slot 1 at 255)"; }
  echo "the typed key q fires Preset: 1=255"
  # Fired by hand in time mode, the cue holds the timeline until it is fired again.
  keys q
  sleep 0.3
}

step_ctrl3_runs_the_clock() {
  before="$(lines)"
  started_ms="$(now_ms)"
  keys ctrl+3
  wait_for 100 wire_after "$before" 100 || { cat wire.txt; fail "Ctrl+3 did not run the clock to cue 1 (slot 1 at 100)"; }
  acked_ms="$(now_ms)"
  echo "Ctrl+3 runs the clock: 1=100"
}

step_ctrl4_captures_the_running_time() {
  sleep 1
  captured_ms="$(now_ms)"
  keys ctrl+4
  sleep 0.3
  keys ctrl+2
  keys ctrl+s
  # The saved sheet's cue that is none of the file's three (numbered 1, 2
  # and 2.5).
  captured() {
    "$tool" cuesheet dump "$work/show.dmq" 2>/dev/null | grep -E '^[0-9]{2}:' |
      awk '$2 != "1" && $2 != "2" && $2 != "2.5" { print $1; exit }'
  }
  has_capture() { test -n "$(captured)"; }
  wait_for 100 has_capture
  seen_ms="$(now_ms)"
  at="$(captured)"
  [ -n "$at" ] || { "$tool" cuesheet dump "$work/show.dmq"; fail "Ctrl+4 and Ctrl+S left no captured cue in the saved sheet"; }
  ms="$("$tool" time ms 100 "$at")"
  # The capture's time: the clock ran from 1 s when the application took
  # Ctrl+3 (between sending it and the wire's answer) until it took Ctrl+4
  # (between sending it and finding it saved), less 100 ms of rounding.
  low=$((1000 + captured_ms - acked_ms - 100))
  high=$((1000 + seen_ms - started_ms + 100))
  [ "$ms" -gt 1000 ] && [ "$ms" -ge "$low" ] && [ "$ms" -le "$high" ] ||
    fail "the captured cue is at $at ($ms ms), not between $low and $high ms"
  echo "Ctrl+4 captures a cue at the running time"
}

step_osc_scenes_fire_their_cues() {
  # The clock stands after cue 1 (slot 1 at 100): by name "Preset" (cue 0,
  # scene 1 at 255), then by index 1 (cue 1, scene 2 at 100).
  before="$(lines)"
  oscsend 127.0.0.1 "$osc_port" /scene s Preset || fail "oscsend failed"
  wait_for 100 wire_after "$before" 255 || { cat wire.txt app.err; fail "/scene s Preset did not fire Preset (slot 1 at 255)"; }
  before="$(lines)"
  oscsend 127.0.0.1 "$osc_port" /scene i 1 || fail "oscsend failed"
  wait_for 100 wire_after "$before" 100 || { cat wire.txt app.err; fail "/scene i 1 did not fire cue 1 (slot 1 at 100)"; }
  echo "OSC /scene s Preset and /scene i 1 fire their cues: 1=255, 1=100"
}

step_stops_on_sigterm() {
  kill -0 "$app_pid" 2>/dev/null || { cat app.err; fail "the application ended"; }
  kill -TERM "$app_pid"
  wait_for 300 ended || fail "SIGTERM did not end the application"
  wait "$app_pid"
  status=$?
  app_pid=""
  [ "$status" -eq 0 ] || { cat app.err; fail "exit status $status"; }
  echo "status 0"
}

for step in step_window_shows step_sequences_window_shows step_clock_fires_the_cues step_click_empty_part step_ctrl2_ctrl1_stop_and_return \
            step_typed_key_fires_its_cue step_ctrl3_runs_the_clock step_ctrl4_captures_the_running_time \
            step_osc_scenes_fire_their_cues step_stops_on_sigterm; do
  "$step"
done
