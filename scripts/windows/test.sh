#!/usr/bin/env bash
# The Windows stage of ./test.sh: builds the suite for Windows (warnings as
# errors) and runs every test of it through CTest under Wine, in a Wine
# prefix of the build's own, on a virtual X server; then makes the setup
# program and checks it (scripts/windows/installer-check.sh). Without the Windows Qt
# (scripts/windows/qt.sh --check) it says so in one line and passes.
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! scripts/windows/qt.sh --check; then
    echo "Etapa Windows não rodou: o Qt para Windows não está nesta máquina" \
         "(scripts/windows/qt.sh o constrói uma vez, ou --unpack ARQUIVO o instala)."
    exit 0
fi

scripts/windows/build.sh

jobs=$(nproc 2>/dev/null || echo 2)
# One Wine server for the whole run, with Wine's own background programs
# (services, the desktop window) started before the tests: started by a
# test, they would keep its output open and CTest would wait for them.
export WINEPREFIX=$PWD/build-windows/wine-prefix
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "
    /usr/lib/wine/wineserver -p
    build-windows/wine-run wineboot </dev/null >/dev/null 2>&1
    # Every test's output goes to build-windows/ctest-wine.log; shown here
    # are the tests, each failure and each skip with its reason.
    (cd build-windows && ctest -V -j $jobs) > build-windows/ctest-wine.log 2>&1
    status=\$?
    grep -aE '^ *[0-9]+/[0-9]+ Test|tests passed|Total Test time|^[0-9]+: (FAIL!|SKIP|QFATAL|   (Actual|Expected|Loc))' \
        build-windows/ctest-wine.log
    /usr/lib/wine/wineserver -k
    exit \$status" || status=1

# The setup program: made from this build, installed, started and
# uninstalled in a Wine prefix of its own.
scripts/windows/installer.sh --no-build || status=1
scripts/windows/installer-check.sh || status=1
exit $status
