#!/usr/bin/env bash
# scripts/install-deps.sh with apt-get and dpkg-query stood in for (nothing
# installed): --run asks for the building and running packages alone, no
# argument for the testing ones too; while another program holds the
# package manager's lock it waits and tries again, until the lock is free
# or its time is up; any other failure ends it at once.
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/install-deps.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mkdir "$scratch/bin"
cat >"$scratch/bin/dpkg-query" <<'FAKE'
#!/bin/sh
exit 1
FAKE
# The stand-in apt-get logs its arguments; it fails LOCKED more times with
# the lock message, then succeeds, or fails with another error (BROKEN).
cat >"$scratch/bin/apt-get" <<'FAKE'
#!/bin/bash
echo "$*" >>"$SCRATCH/calls"
count=$(cat "$SCRATCH/count" 2>/dev/null || echo 0)
echo $((count + 1)) >"$SCRATCH/count"
if [ "$count" -lt "$LOCKED" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
if [ "${BROKEN:-0}" = 1 ] && [[ "$*" == *install* ]]; then
  echo "E: Unable to locate package nonexistent" >&2
  exit 100
fi
exit 0
FAKE
chmod +x "$scratch/bin/"*

run() {  # run LOCKED BROKEN WAIT ARGUMENT...: sets status, output, calls
  local locked=$1 broken=$2 wait=$3
  shift 3
  rm -f "$scratch/calls" "$scratch/count"
  status=0
  output=$(PATH="$scratch/bin:$PATH" SCRATCH=$scratch LOCKED=$locked BROKEN=$broken \
    BEEPLO_APT_LOCK_WAIT=$wait BEEPLO_APT_LOCK_POLL=0.05 bash "$script" "$@" 2>&1) || status=$?
  calls=$(cat "$scratch/calls" 2>/dev/null || true)
}

# What each set asks for.
run 0 0 10 --run
[ $status -eq 0 ] || fail "--run: status $status: $output"
install=$(grep ' install ' <<<"$calls" || true)
for p in g++ cmake ninja-build pkg-config libncurses-dev portaudio19-dev libsndfile1-dev hamradio-files; do
  grep -qw -- "$p" <<<"$install" || fail "--run does not install $p: $install"
done
for p in clang libgtest-dev libvterm-dev clang-format lintian; do
  grep -qw -- "$p" <<<"$install" && fail "--run installs $p, which only the tests need: $install"
done
run 0 0 10
for p in g++ hamradio-files clang libclang-rt-dev libgtest-dev libvterm-dev clang-format dpkg-dev lintian; do
  grep -qw -- "$p" <<<"$calls" || fail "the whole set does not install $p: $calls"
done

# The lock held for the update and the first try of the install: waited for.
run 2 0 10 --run
[ $status -eq 0 ] || fail "waiting for the lock: status $status: $output"
[ "$(grep -c ' update' <<<"$calls")" -eq 3 ] || fail "the update was not tried again until the lock was free: $calls"
[ "$(grep -c ' install ' <<<"$calls")" -eq 1 ] || fail "the install was not run once after the lock: $calls"
grep -q "Waiting for another program to release the package manager's lock" <<<"$output" ||
  fail "the wait is not said: $output"
grep -q 'DPkg::Lock::Timeout=' <<<"$calls" || fail "apt-get is not told to wait for the lock itself: $calls"

# The lock never freed: it gives up when its time is up, saying why.
run 1000000 0 0 --run
[ $status -ne 0 ] || fail "a lock that is never freed passed"
grep -q 'Could not get lock' <<<"$output" || fail "giving up on the lock does not say why: $output"

# Another failure: not tried again.
run 0 1 10 --run
[ $status -ne 0 ] || fail "a failed install passed"
[ "$(grep -c ' install ' <<<"$calls")" -eq 1 ] || fail "a failure that is not the lock was tried again: $calls"
grep -q 'Waiting' <<<"$output" && fail "a failure that is not the lock was waited on: $output"
grep -q 'Unable to locate package' <<<"$output" || fail "the failure is not shown: $output"

exit $failed
