#!/usr/bin/env bash
# Installs what is missing, builds the suite twice (a normal build with
# warnings as errors, and a clang build with AddressSanitizer,
# UndefinedBehaviorSanitizer and the fuzz targets) and runs every test of
# both through CTest; checks that every C++ file is formatted as
# .clang-format says (scripts/format-check.sh); checks the Debian package of the first build
# (scripts/linux/package-check.sh); then builds the suite for Windows and runs
# every test again under Wine (scripts/windows/test.sh: the Windows Qt comes
# from ../shared/windows/qt6-win.tar.xz when this machine has none; without
# it the stage fails under CI=true and is skipped elsewhere, in one line).
#
#   ./test.sh --quick   the first build alone (in build/) and its tests, for
#                       the edit-build-test loop: no sanitizer build, no
#                       package check, no Windows stage.
set -euo pipefail
cd "$(dirname "$0")"
quick=0
case "${1:-}" in
    --quick) quick=1 ;;
    "") ;;
    *) echo "uso: $0 [--quick]" >&2; exit 2 ;;
esac
source scripts/deps.sh
duv_install_missing "${DUV_BUILD_PACKAGES[@]}" "${DUV_TEST_PACKAGES[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
status=0

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUV_WERROR=ON
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs") || status=1
[ $quick = 1 ] && exit $status
# Every C++ file as .clang-format says.
scripts/format-check.sh || status=1
# The Debian package of that build: made, checked, installed, started, removed.
scripts/linux/package-check.sh || status=1

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_COMPILER=clang++ -DDUV_WERROR=ON -DDUV_SANITIZE=ON -DDUV_FUZZ=ON \
      -DDUV_BENCHMARKS=OFF
cmake --build build-sanitize -j "$jobs"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j "$jobs") || status=1

scripts/windows/test.sh || status=1

exit $status
