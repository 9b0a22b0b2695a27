#!/bin/sh
# Makes the packages' change logs from CHANGELOG.md, whose releases are
# headed "## VERSION - YYYY-MM-DD" and list their changes as "- " items
# (continued on indented lines); the "Unreleased" section is left out.
#
#   changelog.sh debian CHANGELOG.md PACKAGE VERSION MAINTAINER
#       the Debian changelog, one entry "PACKAGE (V-1)" per release; fails
#       unless the newest release is VERSION
#   changelog.sh appstream CHANGELOG.md
#       the <releases> element of the AppStream metadata
#   changelog.sh date CHANGELOG.md VERSION
#       the date of release VERSION; fails when there is none
set -eu
mode=$1
changelog=$2

# One line per item: VERSION <tab> DATE <tab> TEXT. A release without items
# gets one empty item, so that it is not lost.
items() {
  awk '
    function flush(ending) {
      if (version != "" && (text != "" || (ending && !listed))) {
        printf "%s\t%s\t%s\n", version, date, text
        listed = 1
      }
      text = ""
    }
    /^## / {
      flush(1)
      version = ""
      if ($0 ~ /^## [0-9][0-9.]*[0-9] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] *$/) {
        version = $2
        date = $4
        listed = 0
      }
      next
    }
    /^- / { flush(); text = substr($0, 3); next }
    /^[ \t]+[^ \t]/ && text != "" { sub(/^[ \t]+/, " "); text = text $0; next }
    { flush() }
    END { flush(1) }
  ' "$changelog" | tr -d '`'
}

case $mode in
debian)
  package=$3
  version=$4
  maintainer=$5
  newest=$(items | head -n1 | cut -f1)
  if [ "$newest" != "$version" ]; then
    echo "changelog.sh: the newest release in $changelog is '$newest', not $version;" \
      "add a section '## $version - YYYY-MM-DD'" >&2
    exit 1
  fi
  # Items wrapped within 78 columns: "  * " on the first line, "    " after.
  items | {
    last=""
    while IFS='	' read -r v d text; do
      if [ "$v" != "$last" ]; then
        [ -n "$last" ] && printf '\n -- %s  %s\n\n' "$maintainer" "$(date -u -R -d "$last_date")"
        printf '%s (%s-1) unstable; urgency=medium\n\n' "$package" "$v"
        last=$v
        last_date=$d
      fi
      printf '%s\n' "${text:-Released.}" | fold -s -w 74 | sed 's/ *$//; 1s/^/  * /; 1!s/^/    /'
    done
    printf '\n -- %s  %s\n' "$maintainer" "$(date -u -R -d "$last_date")"
  }
  ;;
appstream)
  printf '  <releases>\n'
  items | sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g' | awk -F '\t' '
    function close_release() {
      if (last == "") return
      if (open) print "        </ul>\n      </description>"
      print "    </release>"
    }
    $1 != last {
      close_release()
      printf "    <release version=\"%s\" date=\"%s\">\n", $1, $2
      last = $1
      open = 0
    }
    $3 != "" {
      if (!open) print "      <description>\n        <ul>"
      open = 1
      printf "          <li>%s</li>\n", $3
    }
    END { close_release() }
  '
  printf '  </releases>\n'
  ;;
date)
  found=$(items | awk -F '\t' -v v="$3" '$1 == v { print $2; exit }')
  [ -n "$found" ] || { echo "changelog.sh: no release $3 in $changelog" >&2; exit 1; }
  printf '%s\n' "$found"
  ;;
*)
  echo "usage: changelog.sh debian|appstream|date CHANGELOG.md ..." >&2
  exit 2
  ;;
esac
