#!/bin/sh
# One running copy per user and display, on a private X server: with a copy
# running (a set-up of a Patch bay and a Monitor), a second start from
# another folder names a cue sheet and a patch document by relative paths;
# it ends at once with status 0 and says nothing, one process is left, and
# the running copy shows the sheet in the cue sheet window and the patch in
# the Patch bay, without having touched its preferences. A start without
# documents ends with status 0 too. SIGTERM then ends the copy with status
# 0 and its preferences, written at that end, hold both documents. A copy
# killed with SIGKILL leaves its lock and socket behind: the next start runs
# by itself and opens its documents. A later start that a stopped copy keeps
# waiting ends at once on SIGINT (Ctrl+C), with status 0. Without
# XDG_RUNTIME_DIR the rule holds in a private folder of the user's under
# TMPDIR (where the toolkit falls back too): a second start hands over there.
# Usage: app_second_start_xvfb_check.sh APP TOOL SHEET PATCH
app="$1"
tool="$2"
sheet="$3"
patch="$4"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/xvfb_session.sh"
. "$here/app_log.sh"
app_path="$(readlink -f "$app")"
# fail MESSAGE: says what was on the screen too.
fail() {
  echo "$*"
  for id in $(xdotool search --onlyvisible --name . 2> /dev/null); do
    echo "visible: $(xdotool getwindowname "$id" 2> /dev/null)"
  done
  exit 1
}
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; cleanup' EXIT
mkdir docs
# The sheet goes without its stored set-up (an empty one, which would take
# the Patch bay away when the sheet opens): its first chunk, 12 bytes after
# the 12-byte header, and the header's length shrinks by as much.
python3 - "$sheet" docs/three_cues.dmq << 'END' || fail "the sheet could not be copied"
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:4] == b'ZOZO' and data[8:12] == b'DMXQ' and data[20:24] == b'SSHT', data[:24]
size = struct.unpack('>I', data[4:8])[0] - 12
open(sys.argv[2], 'wb').write(data[:4] + struct.pack('>I', size) + data[8:12] + data[24:])
END
cp "$patch" docs/names.dmp || fail "the patch could not be copied"
prefs="$XDG_CONFIG_HOME/quorvane/prefs.bin"

# setup: fresh preferences holding the set-up alone.
setup() {
  rm -f "$prefs"
  "$tool" prefs init > /dev/null || fail "no preferences file"
  printf '%s\n' \
    'flows/flow0/modules/module0/kind = "Patch"' 'flows/flow0/modules/module0/subid = "Patch"' \
    'flows/flow0/modules/module1/kind = "Monitor"' 'flows/flow0/modules/module1/subid = "Monitor"' |
    "$tool" prefs load || fail "the set-up could not be stored"
}

# The runtime folder the copies use, and the line of their environment that
# tells this check's copies from those other checks run beside it.
runtime="$XDG_RUNTIME_DIR"
marker="XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"
# copies: how many processes run the application for this check.
copies() {
  count=0
  for exe in /proc/[0-9]*/exe; do
    [ "$(readlink "$exe" 2> /dev/null)" = "$app_path" ] || continue
    tr '\0' '\n' < "${exe%/exe}/environ" 2> /dev/null | grep -qxF "$marker" && count=$((count + 1))
  done
  echo "$count"
}
# up: the copy waits in its main loop and serves later starts. Its toolkit
# may wait in poll, signals blocked, before the copy has claimed the display:
# the socket shows that it has.
up() {
  grep -Eq '^SigBlk:.*[4567cdef][0-9a-f]{3}$' "/proc/$pid/status" && grep -q poll "/proc/$pid/wchan" &&
    ls "$runtime"/quorvane-*.sock > /dev/null 2>&1
}
shown() { xdotool search --onlyvisible --name "$1" > /dev/null 2>&1; }
holds_both() { shown 'three_cues' && shown 'names'; }
ended() { ! kill -0 "$pid" 2> /dev/null || [ "$(awk '{print $3}' "/proc/$pid/stat")" = Z ]; }

# start NAME ARGS...: starts a copy that is to run, from the work folder.
start() {
  run="$1"
  shift
  "$app" "$@" > "$run.out" 2> "$run.err" < /dev/null &
  pid=$!
  wait_for 3000 up || { cat "$run.err"; fail "$run: the application did not come up"; }
}
# stop NAME: SIGTERM, and the copy ends with status 0 having logged nothing.
stop() {
  kill -TERM "$pid"
  wait_for 3000 ended || fail "$1: the application did not end on SIGTERM"
  wait "$pid"
  status=$?
  pid=""
  [ "$status" -eq 0 ] || { cat "$1.err"; fail "$1: exit status $status"; }
  [ -z "$(log_lines "$1")" ] || fail "$1: logged $(log_lines "$1")"
}
# later NAME ARGS...: a later start from the documents' folder, which must
# hand over and end with status 0, silent.
later() {
  name="$1"
  shift
  (cd docs && timeout 300 "$app" "$@" > "../$name.out" 2> "../$name.err" < /dev/null)
  status=$?
  [ "$status" -eq 0 ] || { cat "$name.err"; fail "$name: exit status $status"; }
  [ -z "$(log_lines "$name")" ] || fail "$name: logged $(log_lines "$name")"
  [ "$(copies)" -eq 1 ] || fail "$name: $(copies) copies run"
}

setup
start first
before="$(cksum < "$prefs")"
later second three_cues.dmq names.dmp
wait_for 3000 holds_both || fail "the running copy does not show the documents"
echo "a second start hands over its documents"
later third
[ "$(cksum < "$prefs")" = "$before" ] || fail "the preferences were written before the end"
stop first
"$tool" prefs dump > first.prefs || fail "the preferences do not read"
grep -q '^cuesheet/cuesheetfile = ".*/docs/three_cues.dmq"$' first.prefs ||
  fail "the preferences hold no cue sheet: $(grep cuesheet first.prefs)"
grep -q '^flows/flow0/modules/module0/param/fspec = ".*/docs/names.dmp"$' first.prefs ||
  fail "the preferences hold no patch: $(grep fspec first.prefs)"
echo "one copy ran and wrote its preferences at its end"

setup
start killed
kill -KILL "$pid"
wait "$pid" 2> /dev/null
ls "$XDG_RUNTIME_DIR"/quorvane-*.lock "$XDG_RUNTIME_DIR"/quorvane-*.sock > /dev/null ||
  fail "a killed copy left no lock and socket"
start after_kill docs/three_cues.dmq docs/names.dmp
wait_for 3000 holds_both || fail "after a killed copy the next start does not show its documents"
[ "$(copies)" -eq 1 ] || fail "after_kill: $(copies) copies run"
stop after_kill
echo "a killed copy's lock holds nobody up"

setup
start stopped
kill -STOP "$pid"
(cd docs && exec "$app" > ../waiting.out 2> ../waiting.err < /dev/null) &
waiting=$!
# It waits on the copy while it holds the lock file open.
waits() { ls -l "/proc/$waiting/fd" 2> /dev/null | grep -q 'quorvane-.*\.lock$'; }
wait_for 3000 waits || { cat waiting.err; fail "the later start never waited on the stopped copy"; }
kill -INT "$waiting"
waiting_ended() { ! kill -0 "$waiting" 2> /dev/null || [ "$(awk '{print $3}' "/proc/$waiting/stat")" = Z ]; }
# Far below the minute a start waits for an answer.
wait_for 300 waiting_ended || fail "the waiting start did not end on SIGINT"
wait "$waiting"
status=$?
[ "$status" -eq 0 ] || { cat waiting.err; fail "the waiting start ended with status $status"; }
kill -CONT "$pid"
stop stopped
echo "a waiting start ends on a stop signal"

unset XDG_RUNTIME_DIR
mkdir tmp
export TMPDIR="$work/tmp"
runtime="$TMPDIR/runtime-$(id -un)"
marker="TMPDIR=$TMPDIR"
# The toolkit says on each start where it falls back to; nothing else may come.
log_lines() {
  grep -vxF "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '$runtime'" "$1.err" |
    grep -v -e '^quorvane: no ALSA sequencer: ' -e '^quorvane: no session bus: '
}
setup
start alone
[ "$(stat -c %a "$runtime")" = 700 ] || fail "the runtime folder $runtime is not private"
later without_runtime_folder three_cues.dmq names.dmp
wait_for 3000 holds_both || fail "without XDG_RUNTIME_DIR the running copy does not show the documents"
stop alone
echo "without XDG_RUNTIME_DIR one copy runs"
