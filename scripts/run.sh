#!/usr/bin/env bash
# Installs what building and running BEEPLO needs and is missing, builds
# the program alone (no tests, no benchmarks) in build/run and starts it.
#   run.sh [--dir FOLDER] [BEEPLO OPTION...]
# The program keeps its settings (BEEPLO.INI, TRAINERS.INI) in the folder
# it runs in: FOLDER, else $BEEPLO_DIR, else the folder run.sh was called
# from. The options after it go to beeplo.
set -euo pipefail
folder=${BEEPLO_DIR:-$PWD}
if [ "${1:-}" = "--dir" ]; then
  [ $# -ge 2 ] || { echo "run.sh: --dir needs a folder" >&2; exit 2; }
  folder=$2
  shift 2
elif [[ "${1:-}" == --dir=* ]]; then
  folder=${1#--dir=}
  shift
fi
[ -d "$folder" ] || { echo "run.sh: $folder is not a folder; give one that exists (--dir FOLDER or BEEPLO_DIR)" >&2; exit 2; }
folder=$(cd "$folder" && pwd)
clone=$(cd "$(dirname "$0")/.." && pwd)
cd "$clone"
scripts/install-deps.sh --run
cmake --preset run >/dev/null
cmake --build --preset run
cd "$folder"
exec "$clone/build/run/src/beeplo" "$@"
