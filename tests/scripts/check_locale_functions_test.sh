#!/usr/bin/env bash
# The locale check on a small tree of its own: it passes the ASCII forms and
# names that only end like the locale's functions, and fails, naming the
# line, every call of a case or class function of the locale and every
# include of its headers.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-locale-functions.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failed=0

put() {  # put FILE LINE...
  mkdir -p "$tree/src/$(dirname "$1")"
  local file="$tree/src/$1"
  shift
  printf '%s\n' "$@" >"$file"
}
expect() {  # expect WHAT TEXT
  if ! grep -qF -- "$2" <<<"$output"; then
    echo "FAIL: $1: expected \"$2\" in:"
    echo "$output"
    failed=1
  fi
}

put text/text.h '#include <string>' 'constexpr char upper(char c) { return c; }'
put qso/words.cpp '#include "text/text.h"' 'bool a = text::is_digit(c) || is_digit(c);' \
  'char b = ascii_upper(c); char d = text::upper(c);' 'int e = x.toupper_count; // toupper of a letter'
if output=$("$check" "$tree" 2>&1); then :; else
  echo "FAIL: the ASCII forms were refused:"
  echo "$output"
  failed=1
fi

put qso/words.cpp '#include <cctype>' 'char u = std::toupper(c);' 'bool a = isalpha(c);'
put contest/calls.cpp '#include <locale>' 'auto& f = std::use_facet<std::ctype<char>>(l);'
put screen/wide.cpp '#include <cwctype>' 'wint_t w = towlower (c);' 'bool s = std::isspace(c, l);'
if output=$("$check" "$tree" 2>&1); then
  echo "FAIL: the locale's functions passed the check"
  failed=1
fi
expect "an include" 'src/qso/words.cpp:1: depends on the locale'
expect "std::toupper" 'src/qso/words.cpp:2: depends on the locale (text/text.h has the ASCII forms): char u = std::toupper(c);'
expect "a plain call" 'src/qso/words.cpp:3:'
expect "<locale>" 'src/contest/calls.cpp:1:'
expect "a facet" 'src/contest/calls.cpp:2:'
expect "<cwctype>" 'src/screen/wide.cpp:1:'
expect "a wide one, spaced" 'src/screen/wide.cpp:2:'
expect "the locale's overload" 'src/screen/wide.cpp:3:'
expect "the count" '8 use(s) of the locale'
exit $failed
