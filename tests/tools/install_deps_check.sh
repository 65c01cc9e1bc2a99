#!/usr/bin/env bash
# Starts scripts/install-deps.sh twice at once, as scripts/run.sh and
# scripts/test.sh started together in two terminals do, on a machine where
# every package is missing. apt-get, dpkg-query, locale and sudo are stand-ins
# that behave as apt 2.6 does towards its locks: `apt-get update` fails at
# once (exit 100) while another update holds the package lists' lock, even
# with DPkg::Lock::Timeout; `apt-get install` waits for the package manager's
# lock only when given that option. Both runs must succeed.
set -euo pipefail
install_deps="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
stubs="$scratch/bin"
mkdir -p "$stubs"

cat >"$stubs/apt-get" <<'STUB'
#!/bin/sh
timeout=""
while [ "$1" = "-o" ]; do
  case "$2" in DPkg::Lock::Timeout=*) timeout="${2#*=}" ;; esac
  shift 2
done
case "$1" in
  update) exec flock -n -E 100 "$STATE/lists.lock" sleep 2 ;;
  install)
    if [ -n "$timeout" ]; then wait="-w $timeout"; else wait="-n"; fi
    exec flock $wait -E 100 "$STATE/frontend.lock" sh -c 'sleep 1 && touch "$STATE/installed"' ;;
esac
exit 100
STUB
cat >"$stubs/dpkg-query" <<'STUB'
#!/bin/sh
[ -e "$STATE/installed" ] && printf 'install ok installed'
STUB
printf '#!/bin/sh\necho de_DE.utf8\n' >"$stubs/locale"
printf '#!/bin/sh\nexec "$@"\n' >"$stubs/sudo"
chmod +x "$stubs"/*

export STATE="$scratch" TMPDIR="$scratch" PATH="$stubs:$PATH"
"$install_deps" >"$scratch/first.log" 2>&1 &
first=$!
"$install_deps" >"$scratch/second.log" 2>&1 &
second=$!
status=0
wait "$first" || { echo "the first run failed:"; cat "$scratch/first.log"; status=1; }
wait "$second" || { echo "the second run failed:"; cat "$scratch/second.log"; status=1; }
[ -e "$scratch/installed" ] || { echo "nothing was installed"; status=1; }
exit "$status"
