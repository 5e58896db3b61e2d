#!/usr/bin/env bash
# The Windows stage of ./test.sh: builds the suite for Windows (warnings as
# errors) and runs every test of it through CTest under Wine, in a Wine
# prefix of the build's own, on a virtual X server; then makes the setup
# program and checks it (scripts/windows/installer-check.sh).
# The Windows Qt (scripts/windows/qt.sh --check) missing, it is installed from
# the archive ../shared/windows/qt6-win.tar.xz beside the repository, checked
# against its .sha256; an archive that does not pass fails the stage. Without
# the archive: under CI=true the stage fails; elsewhere it says so in one line
# and passes.
set -euo pipefail
cd "$(dirname "$0")/../.."

archive=../shared/windows/qt6-win.tar.xz
if ! scripts/windows/qt.sh --check; then
    if [ -f "$archive" ]; then
        [ -f "$archive.sha256" ] ||
            { echo "FALHOU: etapa Windows: falta $archive.sha256 para conferir $archive." >&2; exit 1; }
        if ! scripts/windows/qt.sh --unpack "$archive" || ! scripts/windows/qt.sh --check; then
            echo "FALHOU: etapa Windows: o Qt para Windows de $archive não pôde ser instalado." >&2
            exit 1
        fi
    elif [ "${CI:-}" = true ]; then
        echo "FALHOU: etapa Windows não rodou: o Qt para Windows não está nesta máquina" \
             "nem em $archive." >&2
        exit 1
    else
        echo "Etapa Windows não rodou: o Qt para Windows não está nesta máquina nem em $archive" \
             "(scripts/windows/qt.sh o constrói uma vez, ou --unpack ARQUIVO o instala)."
        exit 0
    fi
fi

scripts/windows/build.sh

jobs=$(nproc 2>/dev/null || echo 2)
# One Wine server for the whole run, with Wine's own background programs
# (services, the desktop window) started before the tests: started by a
# test, they would keep its output open and CTest would wait for them.
export WINEPREFIX=$PWD/build-windows/wine-prefix
log=build-windows/ctest-wine.log
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "
    /usr/lib/wine/wineserver -p
    build-windows/wine-run wineboot </dev/null >/dev/null 2>&1
    (cd build-windows && ctest -V -j $jobs) > $log 2>&1
    status=\$?
    /usr/lib/wine/wineserver -k
    exit \$status" || status=1

# Every test's output is in $log; shown here are the tests, each skip with
# its reason, and the whole output of every test that failed.
grep -aE '^ *[0-9]+/[0-9]+ Test|tests passed|Total Test time|^[0-9]+: SKIP' "$log" || true
failed=$(sed -n '/^The following tests FAILED:/,$ s/^\s*\([0-9]\+\) - .*/\1/p' "$log")
for number in $failed; do
    name=$(sed -n "s/^\s*$number - \(\S*\).*/\1/p" "$log" | head -1)
    echo "----- Saída do teste $number ($name), que falhou -----"
    grep -a "^$number: " "$log" || true
    echo "----- Fim da saída do teste $number ($name) -----"
done
[ "$status" = 0 ] || [ -n "$failed" ] ||
    { echo "FALHOU: os testes sob o Wine não terminaram (veja $log):"; tail -20 "$log"; }

# The setup program: made from this build, installed, started and
# uninstalled in a Wine prefix of its own.
scripts/windows/installer.sh --no-build || status=1
scripts/windows/installer-check.sh || status=1
exit $status
