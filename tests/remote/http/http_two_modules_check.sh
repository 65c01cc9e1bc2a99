#!/usr/bin/env bash
# Two HTTP modules made by the module manager's factory, as the add command
# makes them, against curl over 127.0.0.1 (inside tools/isolated, on a free
# port): each window shows its own page, the second answers under /2/, a
# post to /2/.Cmd reaches the second module only, and /3/ is nobody's.
set -euo pipefail
tool="$1"
scratch="$(mktemp -d)"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT

"$tool" http serve --port 0 --levels 1=255,2=16 --seconds 60 --modules 2 >"$scratch/tool.txt" 2>&1 &
pids+=("$!")
for _ in $(seq 1200); do
  grep -q '^listening' "$scratch/tool.txt" && break
  sleep 0.1
done
port="$(sed -n 's/^listening on \([0-9]*\)$/\1/p' "$scratch/tool.txt")"
[ -n "$port" ] || { cat "$scratch/tool.txt"; exit 1; }
url="http://127.0.0.1:$port"

grep '^page ' "$scratch/tool.txt"
echo "mon /1/: $(curl -s "$url/1/.mon" | cut -c1-8)"
echo "mon /2/: $(curl -s "$url/2/.mon" | cut -c1-8)"
echo "page /2/: $(curl -s -o /dev/null -w '%{http_code}' "$url/2/")"
echo "post /2/: $(curl -s -d 'fdr=1+77&mod=rmt' -o /dev/null -w '%{http_code}' "$url/2/.Cmd")"
echo "post /3/: $(curl -s -d 'fdr=1+78' -o /dev/null -w '%{http_code}' "$url/3/.Cmd")"
echo "page /3/: $(curl -s "$url/3/" | grep -c 'Not Found.')"
# The tool reports each module's posted levels and remote mode every 100 ms.
for _ in $(seq 600); do
  grep -q '^/2/ 1=77$' "$scratch/tool.txt" && break
  sleep 0.1
done
grep -e '=' -e 'remote' "$scratch/tool.txt" | sort
