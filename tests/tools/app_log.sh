# Sourced by the checks that start the application executable. Defines
# log_lines NAME: NAME.err without the lines the application writes at each
# start where the machine lacks a device service: no ALSA sequencer (no sound
# support, as on the test machines and CI) and no D-Bus session bus (the
# music players). Each of them must come at most once.
log_lines() {
  for missing in 'no ALSA sequencer' 'no session bus'; do
    if [ "$(grep -c "^quorvane: $missing: " "$1.err")" -gt 1 ]; then
      echo "$1: \"$missing\" was logged more than once"
    fi
  done
  grep -v -e '^quorvane: no ALSA sequencer: ' -e '^quorvane: no session bus: ' "$1.err"
}
