#!/usr/bin/env bash
# The program installed as a Linux program is: `cmake --install` puts the
# binary and its manual page in place, and `cpack -G DEB` makes a Debian
# package of them that depends on the runtime libraries and hamradio-files;
# installed with dpkg in a scratch root, the program runs from there.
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
version=$("$scratch/prefix/bin/beeplo" --version)
[[ "$version" == beeplo\ * ]] || fail "beeplo --version said: $version"

# cpack -G DEB
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" \
  >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$scratch"/package/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in hamradio-files libportaudio2 libsndfile1 libncursesw6 libstdc++6 libc6; do
  grep -q "$needed" <<<"$depends" || fail "the package does not depend on $needed: $depends"
done
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/beeplo ./usr/share/man/man1/beeplo.1.gz; do
  grep -q " $file\$" <<<"$contents" || fail "the package does not hold $file"
done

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
