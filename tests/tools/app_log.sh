# Sourced by the checks that start the application executable. Defines
# log_lines NAME: NAME.err without the one line the application writes at
# each start where the machine has no ALSA sequencer (no sound support, as
# on the test machines and CI). That line must come at most once.
log_lines() {
  if [ "$(grep -c '^quorvane: no ALSA sequencer: ' "$1.err")" -gt 1 ]; then
    echo "$1: the missing ALSA sequencer was logged more than once"
  fi
  grep -v '^quorvane: no ALSA sequencer: ' "$1.err"
}
