#!/usr/bin/env bash
# The web remote against real clients over 127.0.0.1 (inside tools/isolated;
# on a free port, shown as PORT, since other checks may hold 51005): curl
# (the redirect, -u, --http1.0, -d, -F, Expect: 100-continue, --raw chunk
# framing, --head beside GET, keep-alive over two URLs), Python's
# http.client for raw bytes and malformed requests, coreutils base64 as the
# reference decoder of curl's credentials, and headless Chromium reading the
# remote page. Prints one line per check and compares them with
# http_interop_expected.txt beside it (exit 1 and the difference when they
# differ).
set -euo pipefail
tool="$1"
here="$(cd "$(dirname "$0")" && pwd)"
scratch="$(mktemp -d)"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT

exec 3>&1 >"$scratch/out.txt"
"$tool" http serve --port 0 --levels 1=255,2=16 --seconds 120 --password "pa:ss" >"$scratch/tool.txt" 2>&1 &
pids+=("$!")
for _ in $(seq 1200); do
  grep -q '^listening' "$scratch/tool.txt" && break
  sleep 0.1
done
port="$(sed -n 's/^listening on \([0-9]*\)$/\1/p' "$scratch/tool.txt")"
[ -n "$port" ] || { cat "$scratch/tool.txt" >&3; exit 1; }
url="http://127.0.0.1:$port"

echo "redirect: $(curl -si "$url/" | head -1 | tr -d '\r')"
curl -si "$url/" | grep -i '^Location:' | tr -d '\r' | sed "s/^/redirect /; s/:$port\//:PORT\//"
echo "no credentials: $(curl -s -o /dev/null -w '%{http_code}' "$url/1/.mon")"
curl -si "$url/1/.mon" | grep -i '^WWW-Authenticate' | tr -d '\r'
# curl's header decodes with coreutils base64 to the credentials given.
header="$(curl -sv -u 'user:pa:ss' "$url/1/.mon" 2>&1 >/dev/null | sed -n 's/^> Authorization: Basic //p' | tr -d '\r')"
echo "base64 -d: $(printf '%s' "$header" | base64 -d)"
echo "mon: $(curl -s -u ':pa:ss' "$url/1/.mon" | cut -c1-8)"
echo "remembered: $(curl -s "$url/1/.mon" | cut -c1-8)"
echo "http1.0: $(curl -s --http1.0 -D - -o /dev/null "$url/1/.mon" | grep -ci -e '^Content-Length' -e '^Connection') length or connection headers"
echo "post: $(curl -s -d 'fdr=1+200&mod=rmt' -o /dev/null -w '%{http_code}' "$url/1/.Cmd")"
printf 'abc' >"$scratch/f.txt"
echo "multipart: $(curl -s -F 'fdr=2 100' -F 'upload=@'"$scratch/f.txt" -o /dev/null -w '%{http_code}' "$url/1/.Cmd")"
head -c 3000 /dev/zero | tr '\0' 'x' >"$scratch/big.txt"
echo "expect: $(curl -s -m 5 -H 'Expect: 100-continue' --data-binary @"$scratch/big.txt" -o /dev/null -w '%{http_code}/%{num_connects} ' "$url/1/.Cmd" "$url/1/.Cmd")"
echo "keep-alive: $(curl -sv "$url/1/.mon" "$url/1/.mon" 2>&1 >/dev/null | grep -c 'Re-using existing connection')"
# HEAD's head tells what GET's would: the same length, or the same chunking.
length_of() { sed -n 's/^content-length: *\([0-9]*\).*/\1/Ip; s/^\(transfer-encoding: chunked\).*/\1/Ip' | tr -d '\r'; }
for path in /1/.mon /index.html /1/; do
  get="$(curl -s -D - -o /dev/null "$url$path" | length_of)"
  head="$(curl -s --head "$url$path" | length_of)"
  if [ -n "$get" ] && [ "$head" = "$get" ]; then same=same; else same="differs ($head, $get)"; fi
  echo "head $path: $same as GET's, body $(curl -s --head "$url$path" | sed '1,/^\r$/d' | wc -c) bytes"
done
# Chunked framing as it is on the wire: a size line first, "0" and an empty line last.
curl -s --raw "$url/1/" >"$scratch/raw.bin"
if head -1 "$scratch/raw.bin" | grep -Eq $'^[0-9a-f]+\r$'; then echo "raw: size line first"; fi
echo "raw end: $(tail -c 7 "$scratch/raw.bin" | od -An -c | tr -s ' ')"
echo "built-in: $(curl -s -o /dev/null -w '%{http_code}' "$url/index.html") $(curl -s "$url/index.html" | grep -c 'Not Found.')"

/usr/bin/python3 "$here/http_raw_check.py" 127.0.0.1 "$port"

if command -v chromium >/dev/null; then
  dom="$(timeout 60 chromium --headless --no-sandbox --disable-gpu --user-data-dir="$scratch/chrome" \
    --virtual-time-budget=3000 --dump-dom "$url/1/" 2>/dev/null)"
  echo "chromium channel 1: $(printf '%s' "$dom" | grep -o '<span class="lvl">[0-9]*</span>' | head -1 | sed 's/<[^>]*>//g')"
  echo "chromium connection: $(printf '%s' "$dom" | grep -o 'id="connection"[^>]*>[^<]*' | sed 's/.*>//')"
else
  echo "chromium is not installed"
fi
sleep 0.3
grep -x -e 'remote on' -e '1=200' -e '2=100' "$scratch/tool.txt" | sort -u
exec 1>&3
cat "$scratch/out.txt"
diff -u "$here/http_interop_expected.txt" "$scratch/out.txt"
