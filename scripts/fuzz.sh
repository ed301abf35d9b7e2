#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan in build-fuzz/ and runs
# one of them for a bounded time on its seed corpus. Not run by CI.
#   scripts/fuzz.sh TARGET [SECONDS]     e.g. scripts/fuzz.sh fuzz_pagewriter 300
# Seeds: fuzz/corpus/TARGET/ (made by the target itself with -seed_corpus when it has a
# generator, see each target's comment); findings go to build-fuzz/findings/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}
seconds=${2:-120}

bash scripts/setup.sh
for p in clang libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get install -y -qq --no-install-recommends "$p"
  fi
done

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLORY_FUZZ=ON -DQUILLORY_BUILD_TESTS=OFF -DQUILLORY_BUILD_BENCH=OFF
cmake --build build-fuzz --parallel --target "$target"

corpus=build-fuzz/corpus/$target
findings=build-fuzz/findings/$target
mkdir -p "$corpus" "$findings"
if [ -d "fuzz/corpus/$target" ]; then
  cp -n fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
fi
# The page reader also starts from the tests' expected pages of the responsive style, which
# follow the writer as it is.
if [ "$target" = fuzz_pagereader ]; then
  for page in tests/data/pages/responsive/*.htm; do
    cp -n "$page" "$corpus/responsive-$(basename "$page")"
  done
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"build-fuzz/fuzz/$target" -max_total_time="$seconds" -artifact_prefix="$findings/" \
  -print_final_stats=1 "$corpus"
