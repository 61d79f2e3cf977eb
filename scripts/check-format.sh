#!/usr/bin/env bash
# Checks that every C++ file of the repository is formatted as .clang-format
# says, and lists those that are not (`clang-format -i FILE` formats one).
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' | while read -r f; do
    [ -f "$f" ] && echo "$f"
  done)
else
  mapfile -t files < <(find src tests bench testkit -name '*.cpp' -o -name '*.h')
fi
report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1) && exit_code=0 || exit_code=$?
if [ "$exit_code" -ne 0 ]; then
  echo "Not formatted as .clang-format says (clang-format -i FILE formats one):"
  grep -oE '^[^:]+\.(cpp|h):' <<<"$report" | tr -d ':' | sort -u | sed 's/^/  /'
  exit 1
fi
echo "Formatting: ${#files[@]} files as .clang-format says"
