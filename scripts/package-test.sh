#!/usr/bin/env bash
# The package end to end: builds it (scripts/package.sh, lintian included), installs it with
# apt-get, checks that its triggers registered the album type and the launcher, that the
# installed program writes a page without a display, and that opening an album file as a file
# manager's double click does (xdg-open, on a private X server) starts the installed Quillory
# with that album; then removes the package again. Any failure exits non-zero.
#
# It installs and removes the system package "quillory": a Quillory package installed before
# is replaced by the one built here and removed at the end. Runs as root or through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

# How long the window of the opened album may take to appear, and to go once closed.
window_timeout=20

fail() { echo "package-test: FAIL: $*" >&2; exit 1; }

# ---- under the private X server (the script runs itself there) --------------------------------

# The window named NAME, waiting up to window_timeout seconds; prints its id.
wait_for_window() {
  local name=$1 deadline=$((SECONDS + window_timeout)) ids
  while [ $SECONDS -lt $deadline ]; do
    ids=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null || true)
    if [ -n "$ids" ]; then
      [ "$(wc -l <<< "$ids")" -eq 1 ] || fail "more than one window named '$name'"
      echo "$ids"
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# Opens ALBUM the way OPENER does it, checks that the installed program shows it, closes it.
open_album() {
  local how=$1 album=$2 caption
  caption="$(basename "$album" .quillory) — Quillory"
  echo "package-test: $how: opening '$album'"
  case $how in
    # No desktop: xdg-open finds the type with shared-mime-info's database (File::MimeInfo's
    # mimetype) and the program through the launchers' cache.
    generic) env -u XDG_CURRENT_DESKTOP xdg-open "$album" & ;;
    # A GNOME desktop: xdg-open hands the file to GIO, as its file manager does.
    gio) XDG_CURRENT_DESKTOP=GNOME xdg-open "$album" & ;;
  esac
  local opener=$!

  local window
  if ! window=$(wait_for_window "$caption"); then
    echo "package-test: windows on the display:" >&2
    xdotool search --name . getwindowname %@ >&2 || true
    fail "$how: no window named '$caption' within ${window_timeout}s"
  fi
  local pid exe
  pid=$(xdotool getwindowpid "$window")
  exe=$(readlink "/proc/$pid/exe")
  [ "$exe" = /usr/bin/quillory ] || fail "$how: the window belongs to $exe, not the installed /usr/bin/quillory"
  tr '\0' '\n' < "/proc/$pid/cmdline" | grep -qxF "$album" || fail "$how: the program was not given '$album'"
  echo "package-test: $how: window '$caption' of $exe (pid $pid)"

  # Closed as a user does, with the window's own shortcut; an untouched album asks nothing.
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers ctrl+w
  local deadline=$((SECONDS + window_timeout))
  while kill -0 "$pid" 2>/dev/null; do
    if [ $SECONDS -ge $deadline ]; then
      kill "$pid" 2>/dev/null || true
      fail "$how: the program did not end within ${window_timeout}s of closing its window"
    fi
    sleep 0.2
  done
  wait "$opener" || fail "$how: xdg-open failed"
  echo "package-test: $how: closed"
}

if [ "${1:-}" = "--under-display" ]; then
  album_dir=$2
  # The album's folder and name have a space and Japanese in them, as a user's often do.
  album="$album_dir/夏の 旅.quillory"
  cp tests/data/albums/sample.quillory "$album"
  open_album generic "$album"
  open_album gio "$album"
  exit 0
fi

# ---- the package ------------------------------------------------------------------------------

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

bash scripts/package.sh
deb=$(ls build-package/quillory_*.deb)

# What opening a file on a desktop goes through, and the X tools of the check. shared-mime-info
# and desktop-file-utils are there before the package, so their triggers run when it comes.
tools=(xvfb xauth xdotool xdg-utils libfile-mimeinfo-perl libglib2.0-bin shared-mime-info desktop-file-utils)
missing=()
for p in "${tools[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "package-test: installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d)
installed=0
cleanup() {
  local status=$?
  if [ $installed = 1 ]; then
    echo "package-test: removing the package"
    $SUDO apt-get purge -y -qq quillory > /dev/null || status=1
  fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT

if dpkg-query -W -f='${Status}' quillory 2>/dev/null | grep -q 'install ok installed'; then
  echo "package-test: a quillory package is installed already; it is replaced and removed at the end"
fi
echo "package-test: installing $deb"
installed=1
$SUDO apt-get install -y -qq "./$deb"

# The triggers of shared-mime-info and desktop-file-utils have registered the type.
[ -f /usr/share/mime/application/x-quillory-album.xml ] || fail "the MIME database does not know application/x-quillory-album"
grep -qx 'application/x-quillory-album=org.quillory.Quillory.desktop;' /usr/share/applications/mimeinfo.cache \
  || fail "the launchers' cache does not offer Quillory for album files"
[ "$(mimetype --brief tests/data/albums/sample.quillory)" = application/x-quillory-album ] \
  || fail "the sample album's type is not application/x-quillory-album"

# The installed program, without any display.
project_version=$(sed -n 's/^project(Quillory VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
version=$(env -u DISPLAY /usr/bin/quillory --version)
echo "package-test: $version"
[ "$version" = "Quillory $project_version" ] || fail "quillory --version says '$version', the project is $project_version"
env -u DISPLAY /usr/bin/quillory --write tests/data/albums/sample.quillory --output "$work/sample.htm" \
  || fail "the installed quillory --write failed"
[ -s "$work/sample.htm" ] || fail "quillory --write wrote no page"

# The double click, under a private X server, for a user with no settings of their own.
mkdir -p "$work/home" "$work/albums"
mkdir -m 700 "$work/runtime"
env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 LC_ALL=C.UTF-8 NO_AT_BRIDGE=1 \
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --under-display "$work/albums"

installed=0
echo "package-test: removing the package"
$SUDO apt-get purge -y -qq quillory > /dev/null
if grep -q 'x-quillory-album' /usr/share/applications/mimeinfo.cache 2>/dev/null \
   || [ -e /usr/share/mime/application/x-quillory-album.xml ]; then
  fail "album files are still registered after the package was removed"
fi
echo "package-test: passed"
