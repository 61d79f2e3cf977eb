#!/usr/bin/env bash
# Installs the Debian packages that building and testing BEEPLO need, only
# those that are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-dev pkg-config
  libncurses-dev portaudio19-dev libsndfile1-dev
  libgtest-dev libvterm-dev
  clang-format
  hamradio-files
  locales  # the locale sources, for tests in a non-UTF-8 terminal and a Turkish locale
  dpkg-dev  # dpkg-shlibdeps, for the Debian package's dependencies
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
