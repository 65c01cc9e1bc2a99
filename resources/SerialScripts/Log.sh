#!/bin/sh
# Appends a time-stamped line to ~/quorvane-cues.log: Log <words...>
# A serial controller scene line such as: Log "house lights down"
printf '%s %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$*" >> "${HOME:-/tmp}/quorvane-cues.log"
