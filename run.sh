#!/usr/bin/env bash
# Installs what is missing, builds the suite and starts one of its programs.
#   ./run.sh            DUV_Inventario, the inventory tool, on a demo DUV
#                       installation (made on the first run in the user's data
#                       folder, ~/.local/share/DUV_Inventario/DUV-demo)
#   ./run.sh PROGRAM    one of: DUV_Inventario, DUVViewer (DUVViewer [FILE]
#                       opens FILE), RecuperaTabelas, CRLF (cmake/Programs.cmake)
# Without a display the program starts inside a virtual X server (xvfb-run).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
program=${1:-DUV_Inventario}
shift || true

args=()

packages=("${DUV_BUILD_PACKAGES[@]}" "${DUV_RUN_PACKAGES[@]}")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    packages+=(xvfb xauth)
fi
duv_install_missing "${packages[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The programs with a window, and where the build puts each (build/programs.txt,
# from cmake/Programs.cmake).
path= names=()
while IFS=$'\t' read -r name executable title; do
    [ -n "$title" ] || continue
    names+=("$name")
    [ "$name" = "$program" ] && path=$executable
done < build/programs.txt
if [ -z "$path" ]; then
    echo "Programa desconhecido: $program (use ${names[*]})" >&2
    exit 2
fi
target=$program
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$program" = DUV_Inventario ]; then
    cmake --build build --target DUV_Inventario duvtool -j "$jobs"
    demo="${XDG_DATA_HOME:-$HOME/.local/share}/DUV_Inventario/DUV-demo"
    if [ ! -d "$demo/Dados" ]; then
        echo "Criando uma instalação de demonstração do DUV em $demo"
        build/duvtool/duvtool demo "$demo"
    fi
    args=(--pasta-duv "$demo")
else
    cmake --build build --target "$target" -j "$jobs"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Sem tela gráfica: iniciando $program num servidor X virtual (xvfb-run)."
    exec xvfb-run -a "$path" "${args[@]}" "$@"
fi
exec "$path" "${args[@]}" "$@"
