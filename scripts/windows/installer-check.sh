#!/usr/bin/env bash
# Proves the setup program under Wine, in a fresh prefix of its own and on a
# virtual X server: a silent install into Program Files, the Start menu's
# shortcuts, the program list entry (publisher, version, size), stripped
# programs (their debug information beside the build), each of the four
# programs started from the installed folder (alone, without the build's
# libraries) until its first window shows (a screenshot each in
# build-windows/installer/shots), the installed duvtool's demo and repair in
# DUV's default folder; with a program open, the silent uninstall and the
# silent install over it fail and change nothing; with a library in use by
# a program elsewhere, the uninstall fails and keeps its entry and itself;
# then, the programs closed, a silent uninstall that leaves nothing of the
# suite but the user's data.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$PWD/build-windows
setup=$(ls "$build"/FerramentasDUV-*-instalar.exe 2>/dev/null | head -1)
[ -n "$setup" ] || { echo "Falta o programa de instalação: rode scripts/windows/installer.sh" >&2; exit 1; }

export WINEPREFIX=$build/wine-install WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine=/usr/lib/wine/wine64
shots=$build/installer/shots
rm -rf "$WINEPREFIX" "$shots"
mkdir -p "$shots"

run() {
    "$wine" wineboot --init >/dev/null 2>&1
    # Windows' fonts drawn with DejaVu, as in the screenshots of the README.
    for font in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Segoe UI" Arial; do
        "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /d "DejaVu Sans" /f \
            >/dev/null 2>&1
    done
    local installed="$WINEPREFIX/drive_c/Program Files/Ferramentas DUV"
    local menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Ferramentas DUV"
    local failed=0
    fail() { echo "FALHOU: $*"; failed=$((failed + 1)); }
    # The silent uninstall where it is, returning its exit code. "_?=" (run
    # in place, not from a copy in the temporary folder that returns at
    # once) must reach it unquoted, as the rest of its command line: a batch
    # file passes the line as it stands, and waits for the program.
    uninstall() {
        printf '@"C:\\Program Files\\Ferramentas DUV\\Desinstalar.exe" /S _?=C:\\Program Files\\Ferramentas DUV\r\n@exit /b %%ERRORLEVEL%%\r\n' \
            > "$WINEPREFIX/drive_c/desinstalar.bat"
        "$wine" cmd /c 'C:\desinstalar.bat'
    }

    "$wine" "$setup" /S
    /usr/lib/wine/wineserver -w
    for name in "${programs[@]}"; do
        [ -f "$installed/$name.exe" ] || fail "$name.exe não foi instalado"
    done
    [ -f "$installed/platforms/qwindows.dll" ] || fail "o plugin qwindows não foi instalado"
    [ -f "$installed/translations/qtbase_pt_BR.qm" ] || fail "a tradução do Qt não foi instalada"
    local shortcuts
    shortcuts=$(ls "$menu" 2>/dev/null | wc -l)
    [ "$shortcuts" -eq ${#window_programs[@]} ] ||
        fail "atalhos no menu Iniciar: $shortcuts, esperados ${#window_programs[@]}"
    local key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\FerramentasDUV'
    # One value of the program list entry, as `reg query` prints it.
    entry() { "$wine" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z]* *//p"; }
    [ -n "$(entry DisplayName)" ] || fail "não está na lista de programas do sistema"
    [ "$(entry Publisher)" = "Ferramentas DUV" ] ||
        fail "editor na lista de programas: '$(entry Publisher)', esperado 'Ferramentas DUV'"
    [ "$(entry DisplayVersion)" = "$version" ] ||
        fail "versão na lista de programas: '$(entry DisplayVersion)', esperada '$version'"
    # The size in KiB, within 5% of what the folder holds.
    local size kib
    size=$(entry EstimatedSize)
    kib=$(du -s --apparent-size --block-size=1024 "$installed" | cut -f1)
    if [ -z "$size" ] || [ $((size)) -lt $((kib * 95 / 100)) ] || [ $((size)) -gt $((kib * 105 / 100)) ]; then
        fail "tamanho na lista de programas: '$size' KiB, a pasta tem $kib KiB"
    fi
    # Stripped programs; the debug information stays with the build.
    for name in "${programs[@]}"; do
        x86_64-w64-mingw32-objdump -h "$installed/$name.exe" | grep -q '\.debug_' &&
            fail "$name.exe foi instalado com as informações de depuração"
        x86_64-w64-mingw32-objdump -h "$build/installer/debug/$name.debug" 2>/dev/null |
            grep -q '\.debug_info' || fail "faltam as informações de depuração de $name.exe na construção"
    done

    local duv='C:\Arquivos de programas\Korvani\DUV'
    "$wine" "$installed/duvtool.exe" demo "$duv" >/dev/null || fail "duvtool demo"
    "$wine" "$installed/duvtool.exe" repair "$duv" >/dev/null || fail "duvtool repair"

    for name in "${window_programs[@]}"; do
        "$wine" "$installed/$name.exe" >/dev/null 2>&1 &
        local pid=$! shown=0
        for _ in $(seq 60); do
            if xdotool search --onlyvisible --name '.+' >/dev/null 2>&1; then
                shown=1
                break
            fi
            sleep 0.5
        done
        sleep 2
        if [ $shown = 1 ] && kill -0 $pid 2>/dev/null; then
            import -window root "$shots/$name.png"
            echo "$name: janela aberta ($shots/$name.png)"
        else
            fail "$name não mostrou sua janela"
        fi
        kill $pid 2>/dev/null || true
        wait $pid 2>/dev/null || true
        # Every window of the program closes before the next one starts.
        for _ in $(seq 20); do
            xdotool search --onlyvisible --name '.+' >/dev/null 2>&1 || break
            sleep 0.5
        done
    done

    # A program of the suite open: the uninstaller and the setup program
    # stop before they change anything; in silent mode they end with an
    # error (without a window they cannot ask to close it).
    local mark=$failed
    "$wine" "$installed/DUVViewer.exe" >/dev/null 2>&1 &
    local viewer=$!
    for _ in $(seq 60); do
        xdotool search --onlyvisible --name '.+' >/dev/null 2>&1 && break
        sleep 0.5
    done
    # Every file and folder with its size and change time (which no program
    # can set back).
    listing() { (cd "$installed" && find . -printf '%p %s %C@\n' | sort); }
    local before code
    before=$(listing)
    code=0
    uninstall || code=$?
    [ $code -ne 0 ] || fail "a desinstalação com o DUVViewer aberto terminou como sucesso"
    code=0
    "$wine" "$setup" /S || code=$?
    [ $code -ne 0 ] || fail "a instalação sobre o DUVViewer aberto terminou como sucesso"
    [ "$(listing)" = "$before" ] ||
        fail "com o DUVViewer aberto, mudou na pasta dos programas: $(diff <(echo "$before") <(listing) | head -5 | tr '\n' ' ')"
    [ -n "$(entry DisplayName)" ] || fail "com o DUVViewer aberto, saiu da lista de programas"
    kill -0 $viewer 2>/dev/null || fail "o DUVViewer fechou durante a desinstalação"
    kill $viewer 2>/dev/null || true
    wait $viewer 2>/dev/null || true
    for _ in $(seq 20); do
        xdotool search --onlyvisible --name '.+' >/dev/null 2>&1 || break
        sleep 0.5
    done
    [ $failed = $mark ] &&
        echo "Com o DUVViewer aberto, a desinstalação e a instalação pararam sem mudar nada."

    # A file that cannot be removed (a library of the suite that another
    # program, from another folder, still uses): the uninstall says so and
    # fails, and the program list entry and the uninstaller stay for
    # another try.
    mark=$failed
    local other="$WINEPREFIX/drive_c/outro"
    mkdir -p "$other"
    cp "$installed/CRLF.exe" "$other/"
    printf '[Paths]\r\nPlugins=C:/Program Files/Ferramentas DUV\r\n' > "$other/qt.conf"
    WINEPATH='C:\Program Files\Ferramentas DUV' "$wine" "$other/CRLF.exe" >/dev/null 2>&1 &
    local user=$!
    for _ in $(seq 60); do
        xdotool search --onlyvisible --name '.+' >/dev/null 2>&1 && break
        sleep 0.5
    done
    kill -0 $user 2>/dev/null || fail "o CRLF de outra pasta não abriu"
    code=0
    uninstall || code=$?
    [ $code -ne 0 ] || fail "a desinstalação que não removeu as bibliotecas em uso terminou como sucesso"
    [ -f "$installed/Qt6Core.dll" ] || fail "a biblioteca em uso foi removida"
    [ -f "$installed/Desinstalar.exe" ] || fail "a desinstalação incompleta removeu o desinstalador"
    [ -n "$(entry DisplayName)" ] || fail "a desinstalação incompleta saiu da lista de programas"
    kill $user 2>/dev/null || true
    wait $user 2>/dev/null || true
    rm -rf "$other"
    for _ in $(seq 20); do
        xdotool search --onlyvisible --name '.+' >/dev/null 2>&1 || break
        sleep 0.5
    done
    [ $failed = $mark ] &&
        echo "Uma biblioteca em uso: a desinstalação disse que não terminou e pode ser repetida."

    # Installed, the inventory tool keeps its files in the user's folder,
    # although Wine lets it write into Program Files; they stay after the
    # uninstall.
    [ -e "$installed/Dados" ] && fail "o Inventário gravou Dados na pasta dos programas"
    local data
    data=$(find "$WINEPREFIX/drive_c/users" -maxdepth 4 -type d -path '*/AppData/Local/DUV_Inventario')
    [ -n "$data" ] && [ -d "$data/Dados" ] && [ -d "$data/TXT" ] ||
        fail "o Inventário não criou Dados e TXT na pasta de dados do usuário"
    uninstall || fail "a desinstalação terminou com erro"
    /usr/lib/wine/wineserver -w
    rm -f "$installed/Desinstalar.exe"
    rmdir "$installed" 2>/dev/null || true
    [ -e "$installed" ] && fail "sobrou na pasta dos programas: $(ls "$installed" | head -5 | tr '\n' ' ')"
    [ -e "$menu" ] && fail "sobraram os atalhos do menu Iniciar"
    [ -n "$data" ] && [ -d "$data/Dados" ] || fail "a desinstalação apagou os dados do usuário"
    "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\FerramentasDUV' \
        >/dev/null 2>&1 && fail "continua na lista de programas do sistema"
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    [ $failed = 0 ] && echo "Instalação, programas e desinstalação conferidos sob o Wine."
    [ $failed = 0 ]
}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# The suite's programs (cmake/Programs.cmake), and those with a window: a
# title, a shortcut.
programs=() window_programs=()
while IFS=$'\t' read -r name _ title; do
    programs+=("$name")
    [ -z "$title" ] || window_programs+=("$name")
done < "$build/programs.txt"
export setup wine shots build version
xvfb-run -a -s "-screen 0 1024x768x24" \
    bash -c "$(declare -p programs window_programs); $(declare -f run); run"
