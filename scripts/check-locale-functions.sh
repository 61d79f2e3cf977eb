#!/usr/bin/env bash
# Fails when a file under src/ uses case or character classes that depend on
# the locale: the functions of <cctype>, <cwctype> and <locale> (toupper,
# isalpha, towlower, std::use_facet, ...) or includes those headers. The
# program's texts are ASCII; text/text.h has the ASCII forms. (Turkish
# locales upper-case 'i' to no ASCII letter: a call "ik2abc" lost its I.)
#
#   scripts/check-locale-functions.sh [ROOT]    (ROOT: the repository, by default this one)
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root/src"

classes='alnum|alpha|blank|cntrl|digit|graph|lower|print|punct|space|upper|xdigit'
functions="(is|isw)($classes)|to(upper|lower)|tow(upper|lower)|towctrans|iswctype|wctype|wctrans"
# A call of one of them (not a name that only ends so: text::is_digit,
# ascii_upper), a use of the locale's facets, or an include of the headers.
pattern="(^|[^A-Za-z0-9_.>]|std::)($functions)[[:space:]]*\(|std::(use_facet|has_facet|ctype|locale)\b|#[[:space:]]*include[[:space:]]*<(cctype|ctype\.h|cwctype|wctype\.h|locale)>"

if found=$(grep -rnE --include='*.h' --include='*.cpp' "$pattern" . | sed 's|^\./|src/|'); then
  echo "$found" | sed -E 's/^([^:]*:[0-9]*):[[:space:]]*(.*)$/\1: depends on the locale (text\/text.h has the ASCII forms): \2/' >&2
  echo "$(echo "$found" | wc -l) use(s) of the locale's case or character classes" >&2
  exit 1
fi
echo "no case or character class depends on the locale"
