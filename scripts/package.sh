#!/usr/bin/env bash
# Builds the Debian package of Quillory and checks it with lintian.
#   scripts/package.sh    Release build in build-package/, then build-package/quillory_*.deb
# Install it with: sudo apt install ./build-package/quillory_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# The packaging tools, on top of what building needs.
packaging_tools=(dpkg-dev fakeroot file lintian)
missing=()
for p in "${packaging_tools[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
  fi
  echo "package: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Files and folders in the package get the usual modes whatever the caller's umask.
umask 022

# Debian's hardening flags, as a package built by the distribution would have them. CMake reads
# no CPPFLAGS, so the preprocessor's flags go with the compiler's.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxx_flags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ld_flags="$(dpkg-buildflags --get LDFLAGS)"

build_dir=build-package
cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DQUILLORY_BUILD_TESTS=OFF -DQUILLORY_BUILD_BENCH=OFF -DQUILLORY_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS="$cxx_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ld_flags"
cmake --build "$build_dir" --parallel

rm -f "$build_dir"/quillory_*.deb
(cd "$build_dir" && cpack -G DEB)

shopt -s nullglob
debs=("$build_dir"/quillory_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "package: expected one package in $build_dir, found ${#debs[@]}" >&2
  exit 1
fi
deb="${debs[0]}"

dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
echo "package: lintian $deb"
# Every tag is shown; an error fails the build.
lintian --info --display-info --fail-on error "$deb"
echo "package: $deb"
