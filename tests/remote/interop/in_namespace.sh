# Sourced by the interop checks: they send broadcast and multicast, so they
# refuse to run outside the project's private network namespace (no lan0, or
# a default route that does not leave through it) instead of sending.
if [ "${QUORVANE_ISOLATED:-}" != 1 ] || ! ip link show lan0 >/dev/null 2>&1 ||
   ! ip route show default | grep -q 'dev lan0'; then
  echo "refusing to send: not inside tools/isolated" >&2
  exit 1
fi
