#!/bin/sh
# Waits a number of seconds before the scene's next line: Wait <seconds>
# The scene's hold follows once the wait is over.
exec sleep "${1:-1}"
