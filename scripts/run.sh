#!/usr/bin/env bash
# Installs what is missing, builds BEEPLO and starts it (arguments go to it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target beeplo
exec build/default/src/beeplo "$@"
