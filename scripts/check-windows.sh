#!/usr/bin/env bash
# Compiles the Windows side of the platform code (every src/*/*_win.cpp, and the shared files
# of src/core beside them, with Windows path style) for syntax only, with MinGW-w64 and the Qt
# headers of this machine. No Windows Qt is at hand here, so nothing is linked or run: this
# catches what the Linux build never sees (names that clash with Windows macros, missing
# includes, typos), not behaviour. Not run by CI.
#   scripts/check-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
compiler=x86_64-w64-mingw32-g++-posix
if ! command -v "$compiler" >/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends g++-mingw-w64-x86-64-posix
fi

qt=$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)
failed=0
for source in src/core/*.cpp src/*/*_win.cpp; do
  case $source in *_posix.cpp) continue ;; esac
  if ! "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Wno-attributes -DUNICODE -D_UNICODE -DQUILLORY_WINDOWS_PATHS=1 \
      -I src -I "$qt" -I "$qt/QtCore" -I "$qt/QtGui" -I "$qt/QtWidgets" "$source"; then
    echo "check-windows: $source does not compile" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "check-windows: every Windows source compiles"
exit "$failed"
