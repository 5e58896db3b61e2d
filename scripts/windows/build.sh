#!/usr/bin/env bash
# Builds the whole suite for 64-bit Windows into build-windows/ (the five
# programs, the tests and the benchmarks), with the warnings as errors, and
# puts beside each program the Qt and MinGW libraries it needs:
#   wine build-windows/inventario/DUV_Inventario.exe
# The Windows Qt comes from scripts/windows/qt.sh (built once per machine).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/deps.sh
source scripts/windows/packages.sh
duv_install_missing "${DUV_BUILD_PACKAGES[@]}" "${DUV_WINDOWS_PACKAGES[@]}"

if ! scripts/windows/qt.sh --check; then
    echo "O Qt para Windows não está pronto: rode scripts/windows/qt.sh (cerca de duas horas" \
         "em dois núcleos, uma vez por máquina) ou scripts/windows/qt.sh --unpack ARQUIVO." >&2
    exit 1
fi
qt=$(scripts/windows/qt.sh --prefix)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUV_WERROR=ON \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$qt" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      "${launcher[@]}"
cmake --build build-windows -j "$(nproc 2>/dev/null || echo 2)"
