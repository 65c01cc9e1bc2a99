#!/bin/sh
# The application executable started offscreen as a new user starts it (a
# fresh HOME and configuration folder, a private 0700 runtime folder), over a
# preferences file made for one case, then stopped with SIGTERM; what it wrote
# is read back with the tool. Each case prints what the test's expected
# output matches; any other fault ends the script with status 1 and a line
# saying why.
# Usage: app_prefs_check.sh APP TOOL CASE [COUNT]
#   cycle     a kept module whose stored nodes link in a circle, beside a
#             chain COUNT nodes deep (2000): the start and the tool's dump
#             both end
#   gaps      flow and module numbers with gaps: everything comes back,
#             numbered from 0
#   order     flows and modules stored out of the order of their numbers
#             (flow10 before flow0): they open, and are written back, in the
#             order of their numbers
#   diskfull  the copy of the file cannot be written at the quit (a file size
#             limit): prefs.bin stays byte for byte, with one log line
#   fifo      a FIFO in the resource override folder: the start does not hang
#   places    window places near INT_MIN and far off every screen: they are
#             restored and saved on the screen
#   manyflows 10,000 stored flows: a bounded number is opened, the rest kept
#   noresources an installed copy without its resource container or tree:
#             it says so, ends with a failure and writes nothing
#   kills     COUNT starts, each stopped by a signal at a random moment of
#             the start or the quit: the file reads whole every time
app="$1"
tool="$2"
case_name="$3"
count="${4:-4}"
. "$(dirname "$0")/app_log.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/home" "$work/config" "$work/runtime" "$work/data"
chmod 700 "$work/runtime"
cd "$work" || exit 1
unset XDG_CACHE_HOME XDG_STATE_HOME
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=offscreen
prefs="$work/config/quorvane/prefs.bin"

# Tenths of a second that starting and stopping may each take (sanitizer
# builds on a loaded machine start slowly).
bound=600

fail() {
  echo "$case_name: $*"
  exit 1
}

# up PID: the application has come up: SIGTERM is blocked (it is read
# through a signalfd) and the main thread waits in poll, which it first does
# in its event loop after the launch's open command.
up() {
  grep -Eq '^SigBlk:.*[4567cdef][0-9a-f]{3}$' "/proc/$1/status" 2>/dev/null &&
    grep -q poll "/proc/$1/wchan" 2>/dev/null
}

# ended PID: the process is gone or a zombie.
ended() {
  ! kill -0 "$1" 2>/dev/null || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]
}

# start NAME [COMMAND...]: starts the application (or COMMAND) in the
# background, its output in NAME.out and NAME.err; sets pid.
start() {
  name="$1"
  shift
  if [ $# -eq 0 ]; then set -- "$app"; fi
  "$@" > "$name.out" 2> "$name.err" < /dev/null &
  pid=$!
}

# wait_up NAME: waits until the started application is up.
wait_up() {
  tenths=0
  until up "$pid"; do
    if ended "$pid" || [ "$tenths" -ge "$bound" ]; then
      kill -KILL "$pid" 2>/dev/null
      cat "$1.err"
      fail "$1: the application did not come up"
    fi
    sleep 0.1
    tenths=$((tenths + 1))
  done
}

# wait_end WHY: waits until the started application has ended; past the
# bound it is killed and the case fails saying WHY.
wait_end() {
  tenths=0
  until ended "$pid"; do
    if [ "$tenths" -ge "$bound" ]; then
      kill -KILL "$pid"
      fail "$1"
    fi
    sleep 0.1
    tenths=$((tenths + 1))
  done
  wait "$pid"
}

# stop NAME: SIGTERM, then the application must end with 0 within the bound.
stop() {
  kill -TERM "$pid"
  wait_end "$1: the application did not stop on SIGTERM"
  status=$?
  [ "$status" -eq 0 ] || { cat "$1.err"; fail "$1: exit status $status"; }
}


# run NAME: starts, waits until up, stops; the log lines go to stdout.
run() {
  start "$1"
  wait_up "$1"
  stop "$1"
  log_lines "$1" | sed 's/^/log: /'
}

# load: the preference lines of setup.lines written into the file.
load() {
  "$tool" prefs load < setup.lines || fail "the preferences could not be made"
}

# dump NAME: the file's values into NAME.prefs (the tool must succeed).
dump() {
  "$tool" prefs dump > "$1.prefs" 2> "$1.dump.err" || { cat "$1.dump.err"; fail "$1: the preferences do not read"; }
}

# modules NAME: "path = value" of each stored module's kind and subid.
modules() {
  grep -E '^flows/flow[0-9]+/modules/module[0-9]+/(kind|subid) = ' "$1.prefs"
}

case "$case_name" in
  cycle)
    # module0 of a kind not built, its parameters holding a circle; a
    # 30,000-deep chain beside it; a Monitor after it.
    {
      echo 'flows/flow0/modules/module0/kind = "Zzz"'
      echo 'flows/flow0/modules/module0/param/scenes = "keep me"'
      awk -v depth="${4:-2000}" 'BEGIN { s = "flows/flow0/modules/module0/param/deep"; for (i = 0; i < depth; i++) s = s "/d"; print s "/end = \"far\"" }'
      echo 'flows/flow0/modules/module1/kind = "Monitor"'
    } > setup.lines && load
    "$tool" prefs make-cycle flows/flow0/modules/module0/param || fail "no cycle could be made"
    dump before
    grep -c '/d/d/d/end = "far"$' before.prefs
    grep -c 'is reached a second time' before.dump.err
    run first
    dump first
    modules first
    grep -F 'flows/flow0/modules/module0/param/scenes = ' first.prefs
    # The circle is written back cut: module0's own values once, not again
    # below itself.
    grep -c '^flows/flow0/modules/module0/' first.prefs
    run second
    ;;
  gaps)
    {
      echo 'flows/flow0/modules/module0/kind = "Zzz"'
      echo 'flows/flow0/modules/module0/subid = "a"'
      echo 'flows/flow0/modules/module1/kind = "Zzz"'
      echo 'flows/flow0/modules/module1/subid = "b"'
      echo 'flows/flow0/modules/module3/kind = "Zzz"'
      echo 'flows/flow0/modules/module3/subid = "d"'
      echo 'flows/flow2/modules/module0/kind = "Zzz"'
      echo 'flows/flow2/modules/module0/subid = "after the gap"'
      echo 'flows/flow2/modules/module2/kind = "Monitor"'
    } > setup.lines && load
    run first
    dump first
    modules first
    ;;
  order)
    {
      echo 'flows/flow2/modules/module0/kind = "Zzz"'
      echo 'flows/flow2/modules/module0/subid = "flow 2"'
      echo 'flows/flow10/modules/module10/kind = "Zzz"'
      echo 'flows/flow10/modules/module10/subid = "flow 10, module 10"'
      echo 'flows/flow10/modules/module2/kind = "Zzz"'
      echo 'flows/flow10/modules/module2/subid = "flow 10, module 2"'
      echo 'flows/flow10/modules/module0/kind = "Zzz"'
      echo 'flows/flow10/modules/module0/subid = "flow 10, module 0"'
      echo 'flows/flow0/modules/module0/kind = "Zzz"'
      echo 'flows/flow0/modules/module0/subid = "flow 0"'
      echo 'flows/flow1/modules/module0/kind = "Zzz"'
      echo 'flows/flow1/modules/module0/subid = "flow 1"'
    } > setup.lines && load
    run first
    dump first
    modules first | grep subid
    ;;
  diskfull)
    # A file well over one copy buffer, then a size limit just under it:
    # the copy fails when its last block is written.
    awk 'BEGIN { for (i = 0; i < 3000; i++) printf "common/filler/value%d = \"%s\"\n", i, "0123456789012345678901234567890123456789" }' > setup.lines && load
    echo 'flows/flow0/modules/module0/kind = "Monitor"' > setup.lines && load
    cp "$prefs" kept.bin
    size=$(stat -c %s "$prefs")
    start full sh -c "trap '' XFSZ; exec prlimit --fsize=$((size - 100)) -- \"\$0\"" "$app"
    wait_up full
    stop full
    log_lines full | sed 's/^/log: /'
    cmp "$prefs" kept.bin && echo "prefs.bin kept byte for byte"
    ls "$work/config/quorvane"
    ;;
  fifo)
    mkdir -p "$work/data/quorvane/resources/LAYO"
    mkfifo "$work/data/quorvane/resources/LAYO/FLWCWIN.txt"
    run first
    dump first
    modules first
    ;;
  places)
    {
      echo 'flowchart/wpos = "-2147483640 -2147483640 -2147483000 -2147483100 "'
      echo 'flows/flow0/modules/module0/kind = "Monitor"'
      echo 'flows/flow0/modules/module0/param/wpos = "99999 99999 100300 100200 "'
    } > setup.lines && load
    run first
    dump first
    # Each place must lie on the offscreen screen (no larger than a few
    # thousand pixels from the origin).
    grep -E '(^flowchart|/param)/wpos = ' first.prefs | while read -r path _ value; do
      set -- $(echo "$value" | tr -d '"')
      if [ "$1" -ge 0 ] && [ "$2" -ge 0 ] && [ "$3" -le 8000 ] && [ "$4" -le 8000 ] && [ "$1" -lt "$3" ] && [ "$2" -lt "$4" ]; then
        echo "$path on screen"
      else
        echo "$path off screen: $*"
      fi
    done
    ;;
  manyflows)
    awk 'BEGIN { for (i = 0; i < 10000; i++) printf "flows/flow%d/devid = \"port %d\"\n", i, i }' > setup.lines && load
    run first
    dump first
    grep -c '^flows/flow[0-9]*/devid = ' first.prefs
    grep -F 'flows/flow9999/devid = ' first.prefs
    ;;
  noresources)
    # An installed layout: bin/quorvane and share/quorvane, without the
    # container and without a resource tree.
    mkdir -p "$work/inst/bin" "$work/inst/share/quorvane"
    cp "$app" "$work/inst/bin/quorvane"
    start first "$work/inst/bin/quorvane"
    wait_end "the application kept running without its resources"
    echo "exit $?"
    log_lines first | sed 's/^/log: /'
    [ -e "$prefs" ] && echo "a preferences file was written"
    ls -A "$work/config"
    ;;
  kills)
    # A set-up worth keeping; each round stops the application at a random
    # moment: during the start (SIGTERM, before and after it is read through
    # the signalfd), or during the quit (SIGKILL after SIGTERM). Whatever
    # the moment, the file reads whole and still holds the set-up.
    printf '%s\n' 'flows/flow0/modules/module0/kind = "Zzz"' 'flows/flow0/modules/module0/subid = "kept"' \
      'flows/flow0/modules/module1/kind = "Monitor"' > setup.lines && load
    round=0
    while [ "$round" -lt "$count" ]; do
      delay=$(awk -v seed="$$$round" 'BEGIN { srand(seed); printf "%.3f", rand() * 1.5 }')
      start "round$round"
      if [ $((round % 2)) -eq 0 ]; then
        sleep "$delay"
        kill -TERM "$pid" 2>/dev/null
      else
        wait_up "round$round"
        kill -TERM "$pid"
        sleep "$(awk -v d="$delay" 'BEGIN { printf "%.3f", d / 10 }')"
        kill -KILL "$pid" 2>/dev/null
      fi
      wait "$pid" 2>/dev/null
      dump "round$round"
      grep -q '^flows/flow0/modules/module0/subid = "kept"$' "round$round.prefs" ||
        fail "round $round (after ${delay}s): the kept module is gone"
      round=$((round + 1))
    done
    echo "$count rounds, the file read whole each time"
    ;;
  *)
    fail "unknown case"
    ;;
esac
