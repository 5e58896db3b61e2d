#!/usr/bin/env bash
# Proves the setup program under Wine, in a fresh prefix of its own and on a
# virtual X server: a silent install into Program Files, the Start menu's
# shortcuts, each of the four programs started from the installed folder
# (alone, without the build's libraries) until its first window shows (a
# screenshot each in build-windows/installer/shots), the installed duvtool's
# demo and repair in DUV's default folder, then a silent uninstall that
# leaves nothing of the suite but the user's data.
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
    fail() { echo "FALHOU: $*"; failed=1; }

    "$wine" "$setup" /S
    /usr/lib/wine/wineserver -w
    for name in DUV_Inventario DUVViewer RecuperaTabelas CRLF duvtool; do
        [ -f "$installed/$name.exe" ] || fail "$name.exe não foi instalado"
    done
    [ -f "$installed/platforms/qwindows.dll" ] || fail "o plugin qwindows não foi instalado"
    [ -f "$installed/translations/qtbase_pt_BR.qm" ] || fail "a tradução do Qt não foi instalada"
    local shortcuts
    shortcuts=$(ls "$menu" 2>/dev/null | wc -l)
    [ "$shortcuts" -eq 4 ] || fail "atalhos no menu Iniciar: $shortcuts, esperados 4"
    "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\FerramentasDUV' \
        /v DisplayName >/dev/null 2>&1 || fail "não está na lista de programas do sistema"

    local duv='C:\Arquivos de programas\Korvani\DUV'
    "$wine" "$installed/duvtool.exe" demo "$duv" >/dev/null || fail "duvtool demo"
    "$wine" "$installed/duvtool.exe" repair "$duv" >/dev/null || fail "duvtool repair"

    for name in DUV_Inventario DUVViewer RecuperaTabelas CRLF; do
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

    # Installed, the inventory tool keeps its files in the user's folder,
    # although Wine lets it write into Program Files; they stay after the
    # uninstall.
    [ -e "$installed/Dados" ] && fail "o Inventário gravou Dados na pasta dos programas"
    local data
    data=$(find "$WINEPREFIX/drive_c/users" -maxdepth 4 -type d -path '*/AppData/Local/DUV_Inventario')
    [ -n "$data" ] && [ -d "$data/Dados" ] && [ -d "$data/TXT" ] ||
        fail "o Inventário não criou Dados e TXT na pasta de dados do usuário"
    "$wine" "$installed/Desinstalar.exe" /S "_?=C:\\Program Files\\Ferramentas DUV"
    # The uninstaller's work ends when Wine's last process does.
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
    return $failed
}
export setup wine shots
xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$(declare -f run); run"
