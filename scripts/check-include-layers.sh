#!/usr/bin/env bash
# Fails when a file under src/ includes a header from a layer above its own
# (or from a folder that has no place in the layers).
#
#   scripts/check-include-layers.sh [ROOT]    (ROOT: the repository, by default this one)
#
# The layers, lowest first, with their ranks. A file may include headers of
# its own folder and of folders of a lower rank; folders of one rank are
# siblings and do not include each other. The machines stand beside the
# program: they include only the contract (platform), and only the top
# (src/main.cpp) includes them. A folder not listed here is refused: a new
# folder gets its line here (and in docs/architecture.md).
#
# A trainer's model is pure: its line ends with "only:" and what it may
# include besides its own folder (folders, or single headers of a folder),
# whatever their rank; above it, it is included by its rank like any layer.
set -euo pipefail

layers='
0 platform        the platform contract and what both machines share
0 callbook        callsigns and countries (pure: the standard library only)
0 random          seeded pseudo-random numbers for the trainers (pure)
0 text            ASCII text and the reading rules of the trainers (pure)
1 interrupt       the interrupt-level state
1 settings        the settings record and file
2 screen          the text screen toolkit
2 machine         the machine interface
3 morse           the Morse engine
4 contest/model   the model of the contest/DX trainer, pure  only: callbook random text settings/trainer_file.h morse/tables.h morse/keying.h platform/keyed_signal.h
5 trainer         the code trainer
5 telegraph       the telegraph recorder
5 contest         the contest/DX trainer: screens and sound
5 qso             the QSO trainer
6 shell           the application shell
top .             src/main.cpp: the beeplo executable
machine platform/sim    the simulated machine
machine platform/linux  the Linux machine
'
# The interactive trainers' folders go in at rank 5, beside trainer and
# telegraph (above morse and the models, below shell), one line each.

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root/src"

files=$(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort)
# Every file as "file:0:" (so that a file without includes is placed too),
# then every include of ours as "file:line:#include ...".
{
  printf '%s:0:\n' $files
  printf '%s\n' $files | xargs grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null
} |
  awk -v layers="$layers" '
    BEGIN {
      n = split(layers, lines, "\n")
      for (i = 1; i <= n; ++i) {
        if (split(lines[i], f, " ") >= 2) rank[f[2]] = f[1]
        if (index(lines[i], " only: ") > 0) {
          list = lines[i]
          sub(/^.* only: /, "", list)
          m = split(list, g, " ")
          for (j = 1; j <= m; ++j) only[f[2], g[j]] = 1
          pure[f[2]] = 1
        }
      }
      failures = 0
    }
    # The layer a path (relative to src/) belongs to: the longest listed
    # folder that holds it; "" when none does.
    function layer_of(path,    dir, best, key) {
      dir = path
      if (sub(/\/[^\/]*$/, "", dir) == 0) return "."
      best = ""
      for (key in rank) {
        if (key == ".") continue
        if ((dir == key || index(dir, key "/") == 1) && length(key) > length(best)) best = key
      }
      return best
    }
    function allowed(from, to, included) {
      if (from == to || rank[from] == "top") return 1
      if (from in pure) return (from SUBSEP to) in only || (from SUBSEP included) in only
      if (rank[from] == "machine") return to == "platform"
      if (rank[to] == "machine" || rank[to] == "top") return 0
      return rank[to] + 0 < rank[from] + 0
    }
    function fail(message) {
      print message > "/dev/stderr"
      ++failures
    }
    {
      split($0, part, ":")
      file = part[1]
      line = part[2]
      included = $0
      sub(/^[^"]*"/, "", included)
      sub(/".*$/, "", included)
      from = layer_of(file)
      if (from == "") {
        if (!(file in unplaced)) fail("src/" file ": its folder has no place in the layers of scripts/check-include-layers.sh")
        unplaced[file] = 1
        next
      }
      if (line == 0) next
      to = index(included, "/") == 0 ? from : layer_of(included)
      if (to == "") {
        fail("src/" file ":" line ": includes \"" included "\", which is in no layer")
      } else if (!allowed(from, to, included)) {
        if (from in pure) {
          fail("src/" file ":" line ": includes \"" included "\": the pure " from " may include only what its line in the layers lists")
        } else {
          fail("src/" file ":" line ": includes \"" included "\": " from " (" rank[from] ") may not include " to " (" rank[to] ")")
        }
      }
    }
    END {
      if (failures > 0) {
        print failures " include(s) against the layers" > "/dev/stderr"
        exit 1
      }
    }'
echo "includes keep to the layers"
