#!/usr/bin/env bash
# The launcher entry: desktop-file-validate has nothing to say about it (no error, warning or
# hint), it starts the installed program with the one file it is given, and it is offered for
# album files.
#   check_desktop_entry.sh ENTRY BINARY MIME_TYPE
set -euo pipefail
entry=$1 binary=$2 mime_type=$3

fail() { echo "FAIL: $entry: $*" >&2; exit 1; }

report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"

# The entry has one group, [Desktop Entry]; a key's untranslated value.
value() { sed -n "s/^$1=//p" "$entry"; }

# One album at a time, as a local path: the program takes one file name, not URLs.
[ "$(value Exec)" = "$binary %f" ] || fail "Exec is '$(value Exec)', not '$binary %f'"

found=0
IFS=';' read -r -a types <<< "$(value MimeType)"
for t in "${types[@]}"; do
  [ "$t" = "$mime_type" ] && found=1
done
[ $found = 1 ] || fail "MimeType '$(value MimeType)' does not list $mime_type"
echo "ok: $entry"
