#!/usr/bin/env bash
# The guide's key table must be the one "mrvx-tool keys" makes from the program's own key
# table and menu. With --update the page's table is replaced by the made one.
# Usage: keys_check.sh <mrvx-tool> <index.htm> [--update]
set -uo pipefail
TOOL="$1"
PAGE="$2"
BEGIN='<!-- keys: made by "mrvx-tool keys" from the program'"'"'s key table; do not edit by hand -->'
END='<!-- keys: end -->'
fail() { echo "help keys: $*" >&2; exit 1; }

made=$("$TOOL" keys) || fail "mrvx-tool keys failed"
# Rows the guide's text leans on: a key with its menu path, and two keys of one command.
for row in '<tr><td><kbd>F1</kbd></td><td>Help &gt; Help</td></tr>' \
           '<tr><td><kbd>Q</kbd>, <kbd>Insert</kbd></td><td>Movie &gt; Add New Key</td></tr>' \
           '<tr><td><kbd>Ctrl+Delete</kbd></td><td>Movie &gt; Delete Current Key</td></tr>'; do
  grep -qxF "$row" <<<"$made" || fail "the made table lacks the row $row"
done

[ "$(grep -cxF "$BEGIN" "$PAGE")" = 1 ] && [ "$(grep -cxF "$END" "$PAGE")" = 1 ] ||
  fail "$PAGE must hold the key table's two marker lines once each"

if [ "${3:-}" = --update ]; then
  tmp="$PAGE.tmp"
  awk -v b="$BEGIN" -v e="$END" -v t="$made" '
    $0 == e { print t; on = 0 }
    !on { print }
    $0 == b { on = 1 }' "$PAGE" >"$tmp" && mv "$tmp" "$PAGE"
  echo "help keys: table in $PAGE updated"
  exit 0
fi

in_page=$(awk -v b="$BEGIN" -v e="$END" '$0 == e { on = 0 } on { print } $0 == b { on = 1 }' "$PAGE")
if [ "$in_page" != "$made" ]; then
  diff <(echo "$in_page") <(echo "$made") >&2
  fail "the page's key table differs from the program's (< page, > program); run: bash $0 $TOOL $PAGE --update"
fi
echo "help keys: the page's table is the program's"
