#!/usr/bin/env bash
# Pictures of the four programs of the Windows build running under Wine, as
# the README shows them:
#   scripts/windows/screenshots.sh [--no-build] [--out FOLDER] [PROGRAM...]
# Builds build-windows (scripts/windows/build.sh) unless --no-build, starts a
# virtual X server on a free display, makes a fresh Wine prefix with a
# virtual desktop in build-windows/wine-desktop, installs the programs in
# "C:\Ferramentas DUV" (cmake --install, as the setup program lays them out,
# with the folders Dados and TXT of a copy that keeps its files beside it)
# and a demo DUV where DUV installs itself
# ("C:\Arquivos de programas\Korvani\DUV"), drives each program's main path
# with xdotool and writes FOLDER/windows-*.png (docs by default). PROGRAM is
# inventario, repair, viewer or crlf (all four by default; the viewer opens
# the text file the inventory wrote, or a file of its own without it).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$root/build-windows
out=$root/docs
run_build=1
programs=()
while [ $# -gt 0 ]; do
    case $1 in
        --no-build) run_build=0 ;;
        --out) out=$(realpath -m "$2"); shift ;;
        --out=*) out=$(realpath -m "${1#--out=}") ;;
        inventario|repair|viewer|crlf) programs+=("$1") ;;
        -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "Argumento desconhecido: $1" >&2; exit 2 ;;
    esac
    shift
done
[ ${#programs[@]} -gt 0 ] || programs=(inventario repair viewer crlf)

source scripts/deps.sh
source scripts/windows/packages.sh
duv_install_missing "${DUV_WINDOWS_SCREENSHOT_PACKAGES[@]}"
if [ "$run_build" = 1 ]; then
    scripts/windows/build.sh
fi
while IFS=$'\t' read -r _ exe _; do
    if [ ! -f "$exe" ]; then
        echo "Falta $exe: rode scripts/windows/build.sh." >&2
        exit 1
    fi
done < "$build/programs.txt"
mkdir -p "$out"

prefix=$build/wine-desktop
wineserver=$(sed -n 's/^DUV_WINESERVER:FILEPATH=//p' "$build/CMakeCache.txt")
export DUV_WINE_PREFIX=$prefix DUV_WINE_PLATFORM=windows WINEPREFIX=$prefix WINEDEBUG=-all
wine_run=$build/wine-run
work=$(mktemp -d)
# What the programs write on the console (Qt's warnings), kept for a look.
log=$build/screenshots-programs.log
: >"$log"
xvfb_pid=
program_pids=()

cleanup() {
    local pid
    for pid in "${program_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    if [ -d "$prefix" ]; then
        "$wineserver" -k 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A virtual X server on the first free display (it writes the number it took).
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "O Xvfb não iniciou:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
echo "Xvfb em $DISPLAY"

# A fresh prefix whose programs open on a Wine desktop of the screen's
# size, so that Wine draws the windows' frames and hands them the focus.
"$wineserver" -k 2>/dev/null || true
rm -rf "$prefix" "$prefix.lock"
echo "Criando o prefixo do Wine em $prefix"
"$wine_run" wineboot -i >/dev/null 2>&1
wine_reg() {
    "$wine_run" reg add "$1" /v "$2" /d "$3" /f >/dev/null 2>&1
}
wine_reg 'HKCU\Software\Wine\Explorer' Desktop Default
wine_reg 'HKCU\Software\Wine\Explorer\Desktops' Default 1280x800
# Windows' fonts are DejaVu (which the build installs), with or without
# Wine's own (Debian's package fonts-wine): the windows then have the same
# layout on every machine, which the clicks below rely on, and without
# fonts-wine Wine's fallback is a serif face whose capital accents are cut.
for font in Tahoma 'MS Shell Dlg' 'MS Shell Dlg 2' 'MS Sans Serif' 'Microsoft Sans Serif' \
            'Segoe UI' Arial Verdana; do
    wine_reg 'HKCU\Software\Wine\Fonts\Replacements' "$font" 'DejaVu Sans'
done
for font in 'Courier New' Courier 'Lucida Console' Consolas; do
    wine_reg 'HKCU\Software\Wine\Fonts\Replacements' "$font" 'DejaVu Sans Mono'
done
"$wineserver" -w

drive_c=$prefix/drive_c
tools='C:\Ferramentas DUV'
duv='C:\Arquivos de programas\Korvani\DUV'

# The programs' debug information goes with this run's other files.
DUV_WINDOWS_DEBUG_DIR=$work/debug cmake --install "$build" --prefix "$drive_c/Ferramentas DUV" \
    >"$work/install.log" ||
    { cat "$work/install.log" >&2; echo "A instalação em C:\\Ferramentas DUV falhou." >&2; exit 1; }
mkdir -p "$drive_c/Ferramentas DUV/Dados" "$drive_c/Ferramentas DUV/TXT"
"$wine_run" "$tools\\duvtool.exe" demo "$duv"

# start EXE [ARGUMENTS...]: a program of C:\Ferramentas DUV in the background.
start() {
    "$wine_run" "$tools\\$1" "${@:2}" >>"$log" 2>&1 &
    program_pids+=($!)
}

# window NAME [SECONDS]: the id of the first visible window whose title
# matches NAME (an extended regular expression), waiting for it to appear.
window() {
    local id deadline=$((SECONDS + ${2:-60}))
    while [ $SECONDS -lt $deadline ]; do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1 || true)
        if [ -n "$id" ]; then
            sleep 0.5 # the first paint
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    echo "A janela \"$1\" não apareceu em ${2:-60} s." >&2
    import -window root "$out/windows-erro.png" 2>/dev/null || true
    echo "Tela salva em $out/windows-erro.png" >&2
    return 1
}

# other_window NAME ID [SECONDS]: like window, for a window other than ID
# with a title that matches NAME (a message box of the same title).
other_window() {
    local id deadline=$((SECONDS + ${3:-60}))
    while [ $SECONDS -lt $deadline ]; do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "$2" | tail -n 1 || true)
        if [ -n "$id" ]; then
            sleep 0.5
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    echo "Nenhuma outra janela \"$1\" apareceu em ${3:-60} s." >&2
    import -window root "$out/windows-erro.png" 2>/dev/null || true
    return 1
}

# gone ID: waits until the window ID is closed or hidden.
gone() {
    local deadline=$((SECONDS + 30))
    while [ $SECONDS -lt $deadline ]; do
        xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || return 0
        sleep 0.2
    done
    echo "A janela $1 não fechou." >&2
    return 1
}

# click ID X Y: a left click at X, Y of window ID (its frame included).
click() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.3
}

# press ID X Y: a left click at X, Y of the client area of window ID.
press() {
    click "$1" $(($2 + 4)) $(($3 + 23))
}

keys() {
    xdotool key --delay 60 "$@"
    sleep 0.3
}

typed() {
    xdotool type --delay 40 "$1"
    sleep 0.3
}

# shot FILE ID...: the smallest rectangle holding the client areas of windows
# ID..., saved as out/FILE (the mouse pointer parked in a corner first).
# Wine's frames are left out: without fonts-wine their buttons lack Marlett's
# symbols.
shot() {
    local file=$out/$1 id geometry x y w h frame=${FRAME:-4}
    local left=100000 top=100000 right=0 bottom=0
    shift
    xdotool mousemove 1279 799
    sleep 0.4
    for id in "$@"; do
        geometry=$(xwininfo -id "$id")
        x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
        y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
        w=$(sed -n 's/.*Width: *//p' <<<"$geometry")
        h=$(sed -n 's/.*Height: *//p' <<<"$geometry")
        # Wine's frame: FRAME pixels around (4, or 3 for a window of fixed
        # size), 19 more for the title.
        x=$((x + frame)) y=$((y + frame + 19)) w=$((w - 2 * frame)) h=$((h - 2 * frame - 19))
        ((x < left)) && left=$x
        ((y < top)) && top=$y
        ((x + w > right)) && right=$((x + w))
        ((y + h > bottom)) && bottom=$((y + h))
    done
    ((left < 0)) && left=0
    ((top < 0)) && top=0
    ((right > 1280)) && right=1280
    ((bottom > 800)) && bottom=800
    # 256 colours without dithering keep the texts sharp and the file small.
    import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
        -strip -dither None -colors 256 "PNG8:$file"
    echo "  $file"
}

shot_inventario() {
    echo "DUV_Inventario"
    local about form dialog problems
    start 'DUV_Inventario.exe'
    about=$(window '^Ferramenta DUV\. Inventário\.$')
    shot windows-inventario-sobre.png "$about"
    keys Return
    form=$(window '^Inventário DUV 1\.0\.7')
    gone "$about"
    # The movement list: SUPERMERCADO CENTRAL's 12/2005, the tenth row,
    # opened with Enter.
    click "$form" 140 256
    keys Down Down Down Down Down Down Down Down Down
    keys Return
    sleep 2
    # A new item at the end of the grid, posted with the navigator's check.
    click "$form" 424 140
    typed 99001
    keys Tab
    # One kind of accented letter only: xdotool maps each such letter on
    # the same spare key, and Wine keeps the first letter it saw there
    # ("grão" after "Café" comes out as "gréo").
    typed 'Café torrado especial 1 kg Cerrado'
    keys Tab
    typed 1
    keys Tab
    typed KG
    keys Tab
    typed 12
    keys Tab
    typed 18,90
    click "$form" 484 140
    shot windows-inventario-itens.png "$form"
    # "Gerar arquivo texto": inventory of 31/12/2005, delivered in January 2006.
    click "$form" 768 195
    dialog=$(window '^Gerar Arquivo Texto$')
    click "$dialog" 534 44
    keys Up
    keys Tab
    typed J
    keys Tab
    typed 2006
    click "$dialog" 76 100
    # The look before writing lists what the demo's movement has to see
    # (the period chosen, three items held by others): written anyway.
    problems=$(window '^Conferência antes de gravar o arquivo texto$')
    shot windows-inventario-conferencia.png "$problems"
    keys alt+g
    gone "$problems"
    sleep 1
    shot windows-inventario-gerar-texto.png "$dialog"
    keys Escape
    gone "$dialog"
    xdotool windowclose "$form" 2>/dev/null || keys alt+F4
}

shot_repair() {
    echo "RecuperaTabelas"
    local form dialog box
    start 'RecuperaTabelas.exe'
    form=$(window '^(Reparador|Corretor) de tabelas DUV')
    # The four presses of the wizard's button: "Avançar", "Localizar o DUV"
    # (DUV's duv.exe in the dialog, which opens in DUV's folder), "Recuperar
    # o DUV" (its closing message answered) and "Finalizar".
    press "$form" 495 204
    press "$form" 495 204
    dialog=$(window '^Localize o diretório onde está o DUV$')
    typed duv.exe
    keys Return
    gone "$dialog"
    press "$form" 495 204
    box=$(other_window '^Reparador de tabelas DUV' "$form" 120)
    keys Return
    gone "$box"
    FRAME=3 shot windows-recupera.png "$form"
    press "$form" 495 204
    gone "$form"
}

shot_viewer() {
    echo "DUVViewer"
    local form dialog file
    # The text file the inventory wrote, or a small one of its own.
    file='C:\Ferramentas DUV\TXT\18042166854104_200512_Inventario.txt'
    if [ ! -f "$drive_c/Ferramentas DUV/TXT/18042166854104_200512_Inventario.txt" ]; then
        file='C:\Exemplos\inventario.txt'
        mkdir -p "$drive_c/Exemplos"
        "$wine_run" "$tools\\duvtool.exe" inventario gerar "$duv" 18042166854104 122005 \
            31/12/2005 1 2006 --programa "$tools" --out "$file" >/dev/null
    fi
    start 'DUVViewer.exe'
    form=$(window '^DUVviewer')
    keys ctrl+a
    dialog=$(window '^Browse$')
    typed "$file"
    keys Return
    gone "$dialog"
    sleep 1
    # The caret on the third line (the first record 74), then two fields on.
    keys ctrl+Home Down Down Right Right
    shot windows-viewer.png "$form"
    xdotool windowclose "$form" 2>/dev/null || keys alt+F4
}

shot_crlf() {
    echo "CRLF"
    local form dialog box
    # A Windows-1252 file whose lines end with LF only.
    mkdir -p "$drive_c/Exemplos"
    printf 'Relat\xf3rio de invent\xe1rio\nSUPERMERCADO CENTRAL LTDA\nCaf\xe9 torrado especial 1 kg\n' \
        >"$drive_c/Exemplos/linhas-lf.txt"
    printf 'A\xe7\xfacar cristal\r\nFeij\xe3o carioca\n\nArroz agulhinha\r\r\n' \
        >>"$drive_c/Exemplos/linhas-lf.txt"
    start 'CRLF.exe'
    form=$(window '^Corrige CRLF')
    press "$form" 65 295
    dialog=$(window '^Escolha seu arquivo texto a ser verificado$')
    typed 'C:\Exemplos\linhas-lf.txt'
    keys Return
    gone "$dialog"
    box=$(other_window '^Corrige CRLF' "$form" 30)
    keys Return
    gone "$box"
    FRAME=3 shot windows-crlf.png "$form"
    xdotool windowclose "$form" 2>/dev/null || keys alt+F4
}

for program in "${programs[@]}"; do
    "shot_$program"
done
echo "Pronto."
