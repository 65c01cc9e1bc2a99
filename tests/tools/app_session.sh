# Sourced by the checks that start the application executable as a new user
# starts it: offscreen, with a fresh HOME and configuration folder and a
# private 0700 runtime folder. Defines run NAME [ARG...], which starts it
# (with the arguments ARG), waits until
# it is up, stops it with SIGTERM and checks that it ends with status 0
# having said nothing on stderr but the one line a machine without MIDI
# gives (see log_lines); and prefs NAME, which dumps the preferences
# to NAME.prefs. Expects $app and $tool.
# "Up" is read from /proc: SIGTERM is blocked (the application reads it
# through a signalfd) and the main thread waits in poll, which it first does
# in its event loop after the launch's open command.
. "$(dirname "$0")/app_log.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
cd "$work" || exit 1
unset XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=offscreen

# Tenths of a second that starting and stopping may each take (sanitizer
# builds on a loaded machine start slowly).
bound=300

run() {
  name="$1"
  shift
  "$app" "$@" > "$name.out" 2> "$name.err" < /dev/null &
  pid=$!
  tenths=0
  until grep -Eq '^SigBlk:.*[4567cdef][0-9a-f]{3}$' "/proc/$pid/status" 2>/dev/null &&
    grep -q poll "/proc/$pid/wchan" 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$tenths" -ge "$bound" ]; then
      echo "$name: the application did not come up"
      kill -KILL "$pid" 2>/dev/null
      cat "$name.err"
      exit 1
    fi
    sleep 0.1
    tenths=$((tenths + 1))
  done
  kill -TERM "$pid"
  tenths=0
  while kill -0 "$pid" 2>/dev/null && [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" != Z ]; do
    if [ "$tenths" -ge "$bound" ]; then
      echo "$name: the application did not stop on SIGTERM"
      kill -KILL "$pid"
      exit 1
    fi
    sleep 0.1
    tenths=$((tenths + 1))
  done
  wait "$pid"
  status=$?
  log_lines "$name" > "$name.log"
  if [ "$status" -ne 0 ] || [ -s "$name.log" ]; then
    echo "$name: exit status $status"
    cat "$name.err"
    exit 1
  fi
}

prefs() {
  "$tool" prefs dump > "$1.prefs" || exit 1
}
