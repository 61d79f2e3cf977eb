#!/usr/bin/env bash
# Installs the Debian packages that BEEPLO needs, only those that are
# missing:
#   install-deps.sh --run   what building and running the program needs
#   install-deps.sh         that, and what testing it needs
#   install-deps.sh --list-run   names the first set, one a line
# When another program holds the package manager's lock (an unattended
# upgrade, another install), it waits for it instead of failing.
set -euo pipefail

# Building and running: the compiler and build tools, the libraries the
# program links, and the call and country lists it reads.
run_packages=(
  g++ cmake ninja-build pkg-config
  libncurses-dev portaudio19-dev libsndfile1-dev
  hamradio-files
)
# Testing: clang for the thread-checked build and the fuzzers,
# GoogleTest, libvterm for the end-to-end tests, clang-format for the
# formatting check, the locale sources (tests in a non-UTF-8 terminal and
# a Turkish locale), libcw (its receiver, only in a benchmark, to compare),
# dpkg-dev (dpkg-shlibdeps, dpkg-buildflags) and lintian for the Debian
# package.
test_packages=(
  clang libclang-rt-dev
  libgtest-dev libvterm-dev
  clang-format
  locales
  dpkg-dev lintian
  libcw-dev
)

case "${1:-}" in
  --run) packages=("${run_packages[@]}") ;;
  "") packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  --list-run) printf '%s\n' "${run_packages[@]}"; exit 0 ;;
  *) echo "usage: $0 [--run]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
wait_seconds=${BEEPLO_APT_LOCK_WAIT:-600}
poll_seconds=${BEEPLO_APT_LOCK_POLL:-5}

# Runs apt-get; while it fails because another program holds one of the
# package manager's locks, waits and tries again, for wait_seconds at most.
apt() {
  local log status told=0 deadline=$((SECONDS + wait_seconds))
  log=$(mktemp)
  while :; do
    status=0
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=60 "$@" 2>"$log" || status=$?
    if [ $status -eq 0 ]; then
      cat "$log" >&2
      rm -f "$log"
      return 0
    fi
    if ! grep -qiE 'could not get lock|unable to (acquire|lock)' "$log" || [ $SECONDS -ge $deadline ]; then
      cat "$log" >&2
      rm -f "$log"
      return $status
    fi
    [ $told -eq 0 ] && echo "Waiting for another program to release the package manager's lock..." >&2
    told=1
    sleep "$poll_seconds"
  done
}

echo "Installing: ${missing[*]}"
apt update -qq
apt install -y -qq --no-install-recommends "${missing[@]}"
