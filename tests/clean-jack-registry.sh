#!/usr/bin/env bash
# JACK keeps a registry of running servers in shared memory with room for eight.
# A server that was killed rather than stopped stays registered under its name
# forever, so after a few crashed test runs no new test server could start.
# With no JACK server running at all, the registry holds only such leftovers and
# can go; JACK builds a fresh one at the next start.
set -u
if pgrep -x jackd >/dev/null 2>&1 || pgrep -x jackdbus >/dev/null 2>&1; then
  exit 0
fi
rm -f /dev/shm/jack-shm-registry 2>/dev/null || true
exit 0
