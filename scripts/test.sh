#!/usr/bin/env bash
# Installs what is missing, checks the include layers, builds every
# configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
status=0
scripts/check-include-layers.sh || status=1
for preset in default sanitize; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" || status=1
done
exit $status
