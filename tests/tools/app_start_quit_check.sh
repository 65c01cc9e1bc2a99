#!/bin/sh
# The application executable started as a new user starts it: offscreen, with
# a fresh HOME and configuration folder and a private 0700 runtime folder.
# Once it is up it is stopped with SIGTERM and must end with status 0 having
# written its preferences: the first flow holds the default Monitor with
# suffix 0. Started and stopped again, it still holds exactly one module.
# Usage: app_start_quit_check.sh APP TOOL
app="$1"
tool="$2"
. "$(dirname "$0")/app_session.sh"

# modules NAME: the module entries of the preferences, "path kind" a line.
modules() {
  prefs "$1"
  grep -E '^flows/flow[0-9]+/modules/module[0-9]+/(kind|suffix) = ' "$1.prefs"
}

run first
modules first
run second
modules second
