#!/bin/sh
# Shows a desktop notification: Notify <title> [<text>]
# A serial controller scene line such as: Notify "Act 2" "Doors open"
command -v notify-send >/dev/null 2>&1 || exit 0
exec notify-send -- "${1:-Quorvane}" "${2:-}"
