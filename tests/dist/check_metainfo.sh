#!/usr/bin/env bash
# The AppStream metainfo: appstreamcli finds nothing to report short of pedantic hints, and it
# agrees with the rest of the program: the newest release is the project's version, the
# launchable is the installed launcher entry, the binary and the media type are the installed
# ones.
#   check_metainfo.sh METAINFO VERSION ENTRY BINARY MIME_PACKAGE
set -euo pipefail
metainfo=$1 version=$2 entry=$3 binary=$4 mime_package=$5

fail() { echo "FAIL: $metainfo: $*" >&2; exit 1; }

appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli validate"

xpath() { xmllint --xpath "$1" "$2"; }
# Releases are listed newest first.
newest=$(xpath 'string(/component/releases/release[1]/@version)' "$metainfo")
[ "$newest" = "$version" ] || fail "newest release is '$newest', the project is $version"
launchable=$(xpath 'string(/component/launchable[@type="desktop-id"])' "$metainfo")
[ "$launchable" = "$(basename "$entry")" ] || fail "launchable '$launchable' is not $(basename "$entry")"
provided=$(xpath 'string(/component/provides/binary)' "$metainfo")
[ "$provided" = "$binary" ] || fail "provides binary '$provided', installed is $binary"
media=$(xpath 'string(/component/provides/mediatype)' "$metainfo")
declared=$(xpath 'string(/*[local-name()="mime-info"]/*[local-name()="mime-type"]/@type)' "$mime_package")
[ -n "$media" ] && [ "$media" = "$declared" ] || fail "provides mediatype '$media', the MIME package declares '$declared'"
echo "ok: $metainfo"
