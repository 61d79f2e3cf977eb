#!/usr/bin/env bash
# The program installed as a Linux program is: `cmake --install` puts the
# binary, its manual page, copyright and changelog in place, and
# `cpack -G DEB` makes a Debian package of them, hardened, that depends on
# the runtime libraries and recommends hamradio-files, and that lintian
# passes without an error or a warning; installed with dpkg in a scratch
# root, the program runs from there.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# cmake --install
cmake --install "$build" --prefix "$scratch/prefix" --component program >/dev/null
[ -x "$scratch/prefix/bin/beeplo" ] || fail "cmake --install put no bin/beeplo"
[ -f "$scratch/prefix/share/man/man1/beeplo.1.gz" ] || fail "no share/man/man1/beeplo.1.gz"
zcat "$scratch/prefix/share/man/man1/beeplo.1.gz" | grep -q '^\.SH EXIT STATUS' ||
  fail "the manual page has no EXIT STATUS"
[ -f "$scratch/prefix/share/doc/beeplo/copyright" ] || fail "no share/doc/beeplo/copyright"
zcat "$scratch/prefix/share/doc/beeplo/changelog.gz" | head -1 | grep -q '^beeplo (' ||
  fail "no share/doc/beeplo/changelog.gz of the package"
version=$("$scratch/prefix/bin/beeplo" --version)
[[ "$version" == beeplo\ * ]] || fail "beeplo --version said: $version"

# cpack -G DEB
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" \
  >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$scratch"/package/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libportaudio2 libsndfile1 libncursesw6 libstdc++6 libc6; do
  grep -q "$needed" <<<"$depends" || fail "the package does not depend on $needed: $depends"
done
grep -q hamradio-files <<<"$depends" && fail "hamradio-files is a hard dependency: $depends"
[ "$(dpkg-deb -f "$deb" Recommends)" = hamradio-files ] ||
  fail "the package does not recommend hamradio-files: $(dpkg-deb -f "$deb" Recommends)"
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/beeplo ./usr/share/man/man1/beeplo.1.gz ./usr/share/doc/beeplo/copyright \
  ./usr/share/doc/beeplo/changelog.gz; do
  grep -q " $file\$" <<<"$contents" || fail "the package does not hold $file"
done

# The hardening of dpkg-buildflags, seen in the packaged binary:
# fortified functions, the stack protector, relro with bindnow, PIE; in a
# build that has it: every one but the sanitizers'.
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
hardened=$(cache BEEPLO_HARDENED)
if [ "$(cache BEEPLO_SANITIZE)" != ON ] && [ "$(cache BEEPLO_SANITIZE_THREAD)" != ON ]; then
  [ "$hardened" = ON ] || fail "the build has no hardening flags (is dpkg-buildflags installed?)"
fi
dpkg-deb -x "$deb" "$scratch/unpacked"
binary=$scratch/unpacked/usr/bin/beeplo
if [ "$hardened" = ON ]; then
  dynamic=$(readelf -dW "$binary")
  grep -q 'BIND_NOW' <<<"$dynamic" || fail "the binary is not linked with bindnow"
  grep -q 'PIE' <<<"$dynamic" || fail "the binary is not a position-independent executable"
  readelf -lW "$binary" | grep -q GNU_RELRO || fail "the binary has no relro segment"
  symbols=$(readelf --dyn-syms -W "$binary")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "the binary has no stack protector"
  grep -qE '__[a-z]+_chk@' <<<"$symbols" || fail "the binary calls no fortified function"
else
  echo "a sanitizers' build, without the hardening flags: its hardening is not checked"
fi

# lintian: no error and no warning (the hardening tags it only tells as
# information are checked above).
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh installs it)"
lintian_output=$(lintian --tag-display-limit 0 "$deb" 2>&1) || true
if grep -E '^[EW]: ' <<<"$lintian_output"; then
  fail "lintian finds errors or warnings in the package"
fi

# dpkg -i in a scratch root (its own database; the dependencies are this
# machine's, not the scratch root's)
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --log=/dev/null --force-depends --force-not-root --force-script-chrootless \
  -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
dpkg --root="$root" -s beeplo | grep -q '^Status: install ok installed' || fail "dpkg did not install it"
installed=$("$root/usr/bin/beeplo" --version)
[ "$installed" = "$version" ] || fail "the installed beeplo --version said: $installed"
echo "installed $(basename "$deb") in a scratch root: $installed"
