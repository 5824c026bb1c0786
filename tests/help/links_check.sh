#!/usr/bin/env bash
# Link check of the user guide: every picture and local link names a file beside the page,
# every "#name" names an anchor of the page, every picture has a text, and every picture
# beside the page is used. With a second argument, a page with known faults there must be
# refused with exactly the expected complaints, so the check itself is checked.
# Usage: links_check.sh <index.htm> [directory of the broken page]
set -uo pipefail

check() {  # page: prints one line per fault
  local page="$1" dir ref file anchor
  dir=$(dirname "$page")
  local anchors
  anchors=$(grep -oE '(id|name)="[^"]*"' "$page" | sed -E 's/^(id|name)="(.*)"$/\2/')
  grep -oE '(src|href)="[^"]*"' "$page" | sed -E 's/^(src|href)="(.*)"$/\2/' | sort -u |
    while IFS= read -r ref; do
      case "$ref" in
        http:* | https:* | mailto:*) continue ;;
      esac
      file="${ref%%#*}"
      anchor=""
      [ "$file" != "$ref" ] && anchor="${ref#*#}"
      if [ -n "$file" ] && [ ! -f "$dir/$file" ]; then
        echo "missing file: $ref"
      elif [ -n "$anchor" ] && { [ -n "$file" ] && [ "$file" != "$(basename "$page")" ]; }; then
        echo "anchor in another page not checked: $ref"
      elif [ -n "$anchor" ] && ! grep -qxF -- "$anchor" <<<"$anchors"; then
        echo "missing anchor: $ref"
      fi
    done
  grep -oE '<img [^>]*>' "$page" | grep -v ' alt="[^"]' | sed 's/^/picture without text: /'
  for f in "$dir"/*.png; do
    [ -e "$f" ] || continue
    grep -qF "src=\"$(basename "$f")\"" "$page" || echo "unused picture: $(basename "$f")"
  done
  # Two anchors of one name would make a link land on the wrong one.
  sort <<<"$anchors" | uniq -d | sed 's/^/anchor twice: /'
}

faults=$(check "$1")
if [ -n "$faults" ]; then
  echo "$faults" >&2
  echo "help links: $1 has faults" >&2
  exit 1
fi
if [ -n "${2:-}" ]; then
  expected='missing anchor: #nowhere
missing file: gone.png
picture without text: <img src="here.png">
unused picture: spare.png
anchor twice: twice'
  got=$(check "$2/index.htm")
  [ "$got" = "$expected" ] || { printf 'help links: the broken page gave\n%s\nexpected\n%s\n' "$got" "$expected" >&2; exit 1; }
fi
echo "help links: every picture and anchor of $1 is there"
