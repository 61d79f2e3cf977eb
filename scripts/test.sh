#!/usr/bin/env bash
# Installs what is missing, checks the include layers and the formatting,
# builds every configuration and runs every test in each, then runs each
# fuzzer for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
status=0
scripts/check-include-layers.sh || status=1
scripts/check-locale-functions.sh || status=1
scripts/check-format.sh || status=1
for preset in default sanitize tsan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" || status=1
done
# The libFuzzer targets (clang, their own configuration), 7 s each at once.
echo "== fuzz"
scripts/fuzz.sh 7 || status=1
exit $status
