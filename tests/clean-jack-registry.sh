#!/usr/bin/env bash
# JACK keeps a registry of running servers in shared memory with room for eight.
# A server that was killed rather than stopped stays registered under its name
# forever, so after a few crashed test runs no new test server could start.
# A client killed while it held the lock of JACK's metadata database leaves that
# lock taken, and every later server and client then waits on it for ever.
# With no JACK server running at all, the registry, the database, the semaphores
# and the shared segments hold only such leftovers and can go; JACK makes them anew at the next start.
set -u
if pgrep -x jackd >/dev/null 2>&1 || pgrep -x jackdbus >/dev/null 2>&1; then
  exit 0
fi
# A killed client's semaphores stay too, and a later server of the same name
# would open them with their old counts.
rm -rf /dev/shm/jack-shm-registry /dev/shm/jack_db-* /dev/shm/jack_sem.* 2>/dev/null || true
exit 0
