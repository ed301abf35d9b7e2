#!/usr/bin/env bash
# What `cmake --install` puts in a prefix: the program, its launcher entry, metainfo, icons,
# MIME type, manual page and documents, each where the desktop looks for it; appstreamcli
# accepts the tree as a whole; and once the MIME and launcher caches are built, as the package's
# triggers build them, album files open with Quillory.
#   check_install_tree.sh BUILD_DIR APP_ID BINARY MIME_TYPE
set -euo pipefail
build_dir=$1 app_id=$2 binary=$3 mime_type=$4

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=$root/usr
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build_dir" --prefix "$prefix" > /dev/null

share=$prefix/share
icon=${mime_type/\//-}
expected=(
  "bin/$binary"
  "share/applications/$app_id.desktop"
  "share/metainfo/$app_id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$app_id.svg"
  "share/icons/hicolor/64x64/apps/$app_id.png"
  "share/mime/packages/$app_id.xml"
  "share/icons/hicolor/scalable/mimetypes/$icon.svg"
  "share/man/man1/$binary.1.gz"
  "share/doc/$binary/copyright"
  "share/doc/$binary/changelog.gz"
)
for f in "${expected[@]}"; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
[ -x "$prefix/bin/$binary" ] || fail "bin/$binary is not executable"

# The launcher's icon is one of the installed ones.
entry_icon=$(sed -n 's/^Icon=//p' "$share/applications/$app_id.desktop")
[ "$entry_icon" = "$app_id" ] || fail "the launcher's icon is '$entry_icon', not $app_id"
for svg in "$share/icons/hicolor/scalable/apps/$app_id.svg" "$share/icons/hicolor/scalable/mimetypes/$icon.svg"; do
  xmllint --noout "$svg" || fail "not well-formed: $svg"
done
gzip -t "$share/man/man1/$binary.1.gz" "$share/doc/$binary/changelog.gz" || fail "a gzipped document is broken"

appstreamcli validate-tree --no-net --strict "$root" || fail "appstreamcli validate-tree"

# The caches that shared-mime-info's and desktop-file-utils' triggers build on install.
update-mime-database "$share/mime"
update-desktop-database "$share/applications"
grep -qx "$mime_type=$app_id.desktop;" "$share/applications/mimeinfo.cache" \
  || fail "the launcher cache does not offer $app_id.desktop for $mime_type"
handler=$(env XDG_DATA_HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_CONFIG_DIRS="$root/config" \
              XDG_DATA_DIRS="$share" xdg-mime query default "$mime_type")
[ "$handler" = "$app_id.desktop" ] || fail "xdg-mime opens $mime_type with '$handler'"
echo "ok: installed tree"
