#!/usr/bin/env bash
# What scripts/run.sh installs (install-deps.sh --run) is enough to build
# and run the program on a fresh machine: every file outside the source and
# build trees that building beeplo reads (the compiler, cmake, ninja,
# pkg-config, each header and library, as the build's own records name
# them) and the lists it reads at run time belong to a package of that set
# or to one those depend on.
#   run_packages_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAILED: $*" >&2; exit 1; }

mapfile -t run_packages < <("$source_dir/scripts/install-deps.sh" --list-run)
[ ${#run_packages[@]} -gt 0 ] || fail "install-deps.sh --list-run names no package"

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
# run.sh builds with the default compiler (g++); a build with another one
# (the thread-checked build's clang++) says nothing about it.
compiler=$(readlink -f "$(cache_value CMAKE_CXX_COMPILER)")
case "$(basename "$compiler")" in
  *clang*)
    echo "SKIPPED: this build's compiler is $compiler, not the one run.sh builds with"
    exit 77
    ;;
esac
files=(
  "$(cache_value CMAKE_CXX_COMPILER)" "$(cache_value CMAKE_COMMAND)"
  "$(cache_value CMAKE_MAKE_PROGRAM)" "$(cache_value PKG_CONFIG_EXECUTABLE)"
  /usr/share/hamradio-files/MASTER.SCP /usr/share/hamradio-files/cty.dat
)
cd "$build"
mapfile -t inputs < <(ninja -t inputs src/beeplo)
[ ${#inputs[@]} -gt 10 ] || fail "ninja names no inputs of src/beeplo"
objects=()
for input in "${inputs[@]}"; do
  case "$input" in
    *.o) objects+=("$input") ;;
    /*) files+=("$input") ;;
  esac
done
[ ${#objects[@]} -gt 10 ] || fail "src/beeplo is built of no objects"
# The headers each object was compiled from, as the compiler reported them.
while read -r file; do
  files+=("$file")
done < <(ninja -t deps "${objects[@]}" | sed -n 's/^    //p' | grep '^/' | sort -u)

# Outside the trees, followed through their links (/usr/bin/c++ is an
# alternative), each file's package, asked of dpkg at once.
outside=()
for file in "${files[@]}"; do
  case "$file" in "$source_dir"/* | "$build"/*) continue ;; esac
  outside+=("$file")
done
mapfile -t resolved < <(readlink -f "${outside[@]}")
declare -A owner_of=()
while IFS= read -r line; do
  case "$line" in diversion*) continue ;; esac
  owner_of[${line#*: }]=$(cut -d: -f1 <<<"${line%%: /*}" | cut -d, -f1)
done < <(dpkg-query -S "${outside[@]}" "${resolved[@]}" 2>/dev/null || true)
declare -A owners=()
for i in "${!outside[@]}"; do
  owner=${owner_of[${outside[$i]}]:-${owner_of[${resolved[$i]}]:-}}
  [ -n "$owner" ] || fail "${outside[$i]} belongs to no package"
  owners[$owner]=1
done

# The set and everything it depends on, as installed here.
closure=$(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances "${run_packages[@]}" | grep -v '^ ' | sed 's/:.*//' | sort -u)
missing=()
for owner in "${!owners[@]}"; do
  grep -qx -- "$owner" <<<"$closure" || missing+=("$owner")
done
[ ${#missing[@]} -eq 0 ] ||
  fail "building or running beeplo uses ${missing[*]}, which install-deps.sh --run does not install"
echo "${#files[@]} files of ${#owners[@]} packages, all installed by install-deps.sh --run"
