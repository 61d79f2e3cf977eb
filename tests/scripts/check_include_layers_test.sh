#!/usr/bin/env bash
# The include-layer check on small trees of its own: it passes includes
# that go down and fails, naming the line, every one that goes up or
# sideways, into a machine, or out of the layers.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-include-layers.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failed=0

put() {  # put FILE INCLUDE...
  mkdir -p "$tree/src/$(dirname "$1")"
  local file="$tree/src/$1"
  shift
  : >"$file"
  for included in "$@"; do echo "#include \"$included\"" >>"$file"; done
}
expect() {  # expect WHAT CONDITION-OUTPUT
  if ! grep -qF -- "$2" <<<"$output"; then
    echo "FAIL: $1: expected \"$2\" in:"
    echo "$output"
    failed=1
  fi
}

# Down, within a folder, and the machines on the contract: all allowed.
put platform/machine.h
put interrupt/interrupt_state.h platform/machine.h
put screen/keyboard.cpp screen/keyboard.h interrupt/interrupt_state.h platform/machine.h local.h
put shell/lifecycle.cpp screen/keyboard.h machine/hooks.h settings/settings.h
put platform/linux/linux_machine.cpp platform/linux/terminal_input.h platform/machine.h
put platform/sim/sim_machine.cpp platform/machine.h
put main.cpp shell/lifecycle.h platform/linux/linux_main.h
# The contest model on what its line lists, whatever the rank; its screens
# above it.
put contest/model/pileup.cpp contest/model/pileup.h random/random.h settings/trainer_file.h morse/keying.h
put contest/pileup_screen.cpp contest/model/pileup.h screen/window.h morse/receiver.h
if output=$("$check" "$tree" 2>&1); then :; else
  echo "FAIL: a tree that keeps to the layers was refused:"
  echo "$output"
  failed=1
fi

# Each kind of fault once.
put screen/menu.cpp shell/main_menu.h
put screen/window.cpp machine/hooks.h
put machine/key_line.cpp platform/sim/sim_machine.h
put platform/linux/input_reader.cpp screen/keyboard.h
put platform/machine.cpp platform/linux/linux_machine.h
put shell/program_state.cpp support/program_test.h
put unplaced/thing.h
put contest/model/log_check.cpp screen/window.h
put contest/model/over.cpp settings/trainer_files.h
if output=$("$check" "$tree" 2>&1); then
  echo "FAIL: upward includes passed the check"
  failed=1
fi
expect "up" 'src/screen/menu.cpp:1: includes "shell/main_menu.h": screen (2) may not include shell (6)'
expect "sideways" 'src/screen/window.cpp:1: includes "machine/hooks.h"'
expect "into a machine" 'src/machine/key_line.cpp:1: includes "platform/sim/sim_machine.h"'
expect "a machine into the program" 'src/platform/linux/input_reader.cpp:1: includes "screen/keyboard.h"'
expect "the contract into a machine" 'src/platform/machine.cpp:1: includes "platform/linux/linux_machine.h"'
expect "out of the layers" 'src/shell/program_state.cpp:1: includes "support/program_test.h", which is in no layer'
expect "a folder in no layer" 'src/unplaced/thing.h: its folder has no place in the layers'
expect "the pure model into the screen toolkit, below its rank" 'src/contest/model/log_check.cpp:1: includes "screen/window.h": the pure contest/model may include only'
expect "the pure model into a header its line does not list" 'src/contest/model/over.cpp:1: includes "settings/trainer_files.h"'
expect "the count" '9 include(s) against the layers'

[ "$failed" -eq 0 ] && echo "the include-layer check keeps the layers"
exit "$failed"
