#!/usr/bin/env bash
# scripts/run.sh starts the program in the folder it was called from, in
# $BEEPLO_DIR, or in the one after --dir (which wins), never in the clone,
# and gives the program the options after it. Run from a scratch clone
# whose install script, cmake and program are stand-ins.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

clone=$scratch/clone
mkdir -p "$clone/scripts" "$clone/build/run/src" "$scratch/bin" "$scratch/here" "$scratch/env" \
  "$scratch/chosen"
cp "$source_dir/scripts/run.sh" "$clone/scripts/"
printf '#!/bin/sh\n[ "$1" = --run ] || exit 9\n' >"$clone/scripts/install-deps.sh"
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/cmake"
printf '#!/bin/sh\necho "$PWD [$*]"\n' >"$clone/build/run/src/beeplo"
chmod +x "$clone/scripts/"* "$scratch/bin/cmake" "$clone/build/run/src/beeplo"

while IFS='|' read -r what env_dir arguments expected; do
  env_dir=${env_dir//@/$scratch}
  arguments=${arguments//@/$scratch}
  status=0
  output=$(cd "$scratch/here" && PATH="$scratch/bin:$PATH" BEEPLO_DIR="$env_dir" \
    bash "$clone/scripts/run.sh" $arguments 2>&1) || status=$?
  expected=${expected//@/$scratch}
  if [ "$expected" = refused ]; then
    [ $status -eq 2 ] && grep -q 'run.sh: .*folder' <<<"$output" ||
      fail "$what: expected a refusal with status 2, got $status: $output"
  else
    [ $status -eq 0 ] && [ "$output" = "$expected" ] ||
      fail "$what: expected \"$expected\", got status $status: $output"
  fi
done <<'CASES'
the calling folder||--com1 mouse|@/here [--com1 mouse]
BEEPLO_DIR|@/env|--version|@/env [--version]
--dir over BEEPLO_DIR|@/env|--dir @/chosen --version|@/chosen [--version]
--dir=FOLDER||--dir=@/chosen|@/chosen []
a folder that is not there||--dir @/missing --version|refused
--dir without a folder||--dir|refused
CASES
exit $failed
