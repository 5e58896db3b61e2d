#!/usr/bin/env bash
# Proves the Debian package, made in a build of its own without the tests and
# benchmarks (build-package/, configured with -DBUILD_TESTING=OFF
# -DDUV_BENCHMARKS=OFF, then cmake --build build-package --target package):
# its desktop entries (desktop-file-validate) and the package itself (lintian,
# no errors), then installs it and starts each program from its desktop
# entry's command on a virtual X server until its first window shows (a
# screenshot each in build-package/package-check/shots), runs the installed
# duvtool's demo and repair, and removes it again.
#
# Run as root on a machine where the package is not installed, the install is
# a real `apt-get install ./ferramentas-duv_*.deb` and `apt-get purge` after;
# otherwise (another user, or a copy the user installed that must stay) the
# package is unpacked with `dpkg -x` into a folder of its own and the programs
# run from there with the system's libraries (also with
# DUV_PACKAGE_CHECK_UNPACK=1).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$PWD/build-package
check=$build/package-check
shots=$check/shots

rm -rf "$check"
mkdir -p "$shots"
{ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUV_WERROR=ON \
        -DBUILD_TESTING=OFF -DDUV_BENCHMARKS=OFF &&
    cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target package; } \
    >"$check/cpack.log" 2>&1 ||
    { cat "$check/cpack.log"; echo "FALHOU: o pacote não foi feito"; exit 1; }
deb=$(ls "$build"/ferramentas-duv_*.deb | head -1)
echo "Pacote: $deb"
failed=0
fail() { echo "FALHOU: $*"; failed=1; }
# The suite's programs (cmake/Programs.cmake), and those with a window: a
# title, a desktop entry.
programs=() window_programs=()
while IFS=$'\t' read -r name _ title; do
    programs+=("$name")
    [ -z "$title" ] || window_programs+=("$name")
done < "$build/programs.txt"

# What the package holds, looked at before installing.
dpkg-deb -x "$deb" "$check/contents"
for entry in "$check"/contents/usr/share/applications/*.desktop; do
    desktop-file-validate "$entry" || fail "entrada de menu inválida: $(basename "$entry")"
done
[ "$(ls "$check"/contents/usr/share/applications/*.desktop | wc -l)" -eq ${#window_programs[@]} ] ||
    fail "o pacote não tem as ${#window_programs[@]} entradas de menu"
for page in "${programs[@]}"; do
    [ -f "$check/contents/usr/share/man/man1/$page.1.gz" ] || fail "falta a página de manual de $page"
done
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$check/contents/usr/share/man/man1/duvtool.1.gz" \
    2>"$check/man-warnings.txt" >/dev/null
[ -s "$check/man-warnings.txt" ] && fail "a página de manual do duvtool tem avisos: $(head -3 "$check/man-warnings.txt")"
# lintian refuses to run as root only in words; its errors fail the check.
if ! lintian --fail-on error --suppress-tags-from-file /dev/null "$deb" 2>&1 |
        grep -v 'running with root privileges' | tee "$check/lintian.txt"; then
    :
fi
grep -q '^E: ' "$check/lintian.txt" && fail "o lintian achou erros no pacote"

# Installed for real, or unpacked.
if [ "${DUV_PACKAGE_CHECK_UNPACK:-}" != 1 ] && [ "$(id -u)" -eq 0 ] && ! dpkg-query -W -f='${Status}' ferramentas-duv 2>/dev/null |
        grep -q 'install ok installed'; then
    mode=apt
    root=
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
    echo "Instalado com apt-get install."
else
    mode=dpkg-x
    root=$check/contents
    echo "Desempacotado com dpkg -x em $root (sem instalar no sistema)."
fi
bin=${root}/usr/bin
for name in "${programs[@]}"; do
    [ -x "$bin/$name" ] || fail "$name não foi instalado"
done

# A home of its own: the programs' per-user files go there, not to this
# user's real folders.
home=$check/home
mkdir -p "$home"
export HOME=$home
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME

# The installed duvtool: a demo DUV installation, its repair (with the
# shipped CFOP table), and a text file of the inventory for the viewer.
duv=$check/duv
"$bin/duvtool" demo "$duv" >/dev/null || fail "duvtool demo"
"$bin/duvtool" repair "$duv" >/dev/null || fail "duvtool repair"
text=$check/inventario.txt
"$bin/duvtool" inventario gerar "$duv" 18042166854104 122005 31/12/2005 1 2006 --out "$text" \
    >/dev/null || fail "duvtool inventario gerar"
[ -e "$bin/Dados" ] && fail "o duvtool gravou Dados ao lado do programa instalado"

run() {
    local failed=0
    fail() { echo "FALHOU: $*"; failed=1; }
    for entry in "$applications"/ferramentas-duv-*.desktop; do
        local name exec_line
        name=$(basename "$entry" .desktop)
        name=${name#ferramentas-duv-}
        exec_line=$(sed -n 's/^Exec=//p' "$entry")
        # The entry's command, with the file the viewer is offered.
        local command=(${exec_line//%f/$text})
        command[0]=$bin/${command[0]}
        local pid shown=0
        # A busy machine can refuse a connection to the virtual X server
        # now and then: a start that could not reach it is tried again.
        for _ in 1 2 3; do
            "${command[@]}" >"$check/$name.log" 2>&1 &
            pid=$!
            for _ in $(seq 40); do
                if xdotool search --onlyvisible --pid $pid --name '.+' >/dev/null 2>&1; then
                    shown=1
                    break
                fi
                kill -0 $pid 2>/dev/null || break
                sleep 0.25
            done
            [ $shown = 1 ] && break
            grep -q 'could not connect to display' "$check/$name.log" || break
            echo "$name: o servidor X recusou a conexão; de novo."
            wait $pid 2>/dev/null || true
            sleep 1
        done
        sleep 1
        if [ $shown = 1 ] && kill -0 $pid 2>/dev/null; then
            import -window root "$shots/$name.png"
            echo "$name: janela aberta ($shots/$name.png)"
        else
            fail "$name não mostrou sua janela: $(head -3 "$check/$name.log")"
        fi
        kill $pid 2>/dev/null || true
        wait $pid 2>/dev/null || true
        # Every window of the program closes before the next one starts.
        for _ in $(seq 20); do
            xdotool search --onlyvisible --name '.+' >/dev/null 2>&1 || break
            sleep 0.25
        done
    done
    return $failed
}
export bin text check shots
export applications=$root/usr/share/applications
# Displays from 140 on: clear of the usual :99 of other virtual servers.
xvfb-run -a -n 140 -s "-screen 0 1024x768x24" bash -c "$(declare -f run); run" || failed=1

# Installed, the inventory tool keeps its files in the user's folder, even
# where it could write beside itself (root).
[ -e "$bin/Dados" ] && fail "o Inventário gravou Dados ao lado do programa instalado"
[ -d "$home/.local/share/DUV_Inventario/Dados" ] ||
    fail "o Inventário não criou Dados na pasta de dados do usuário"

if [ $mode = apt ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq ferramentas-duv >/dev/null
    for path in /usr/bin/DUV_Inventario /usr/bin/duvtool /usr/share/ferramentas-duv \
                /usr/share/applications/ferramentas-duv-DUVViewer.desktop; do
        [ -e "$path" ] && fail "sobrou depois de remover o pacote: $path"
    done
    [ -d "$home/.local/share/DUV_Inventario/Dados" ] || fail "a remoção apagou os dados do usuário"
    echo "Removido com apt-get purge."
fi

[ $failed = 0 ] && echo "Pacote Debian conferido: entradas de menu, lintian, instalação, programas e remoção."
exit $failed
