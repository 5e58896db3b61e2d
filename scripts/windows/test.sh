#!/usr/bin/env bash
# The Windows stage of ./test.sh: builds the suite for Windows (warnings as
# errors) and runs every test of it through CTest under Wine, in a Wine
# prefix of the build's own, on a virtual X server. Without the Windows Qt
# (scripts/windows/qt.sh --check) it says so in one line and passes.
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! scripts/windows/qt.sh --check; then
    echo "Etapa Windows não rodou: o Qt para Windows não está nesta máquina" \
         "(scripts/windows/qt.sh o constrói uma vez, ou --unpack ARQUIVO o instala)."
    exit 0
fi

scripts/windows/build.sh
source scripts/windows/packages.sh

jobs=$(nproc 2>/dev/null || echo 2)
# One Wine server for the whole run, instead of one per test program.
export WINEPREFIX=$PWD/build-windows/wine-prefix
build-windows/wine-run cmd /c exit 0
/usr/lib/wine/wineserver -p
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash -c "cd build-windows && ctest --output-on-failure -j $jobs" || status=1
/usr/lib/wine/wineserver -k || true
exit $status
