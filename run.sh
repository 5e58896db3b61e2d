#!/usr/bin/env bash
# Installs what is missing, builds the suite and starts one of its programs.
#   ./run.sh            CRLF, the line-ending fixer
#   ./run.sh PROGRAM    one of: CRLF, DUVViewer (DUVViewer [FILE] opens FILE),
#                       RecuperaTabelas
# Without a display the program starts inside a virtual X server (xvfb-run).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
program=${1:-CRLF}
shift || true

case "$program" in
    CRLF) target=CRLF; path=build/crlf/CRLF ;;
    DUVViewer) target=DUVViewer; path=build/viewer/DUVViewer ;;
    RecuperaTabelas) target=RecuperaTabelas; path=build/repair/RecuperaTabelas ;;
    *) echo "Programa desconhecido: $program (use CRLF, DUVViewer ou RecuperaTabelas)" >&2; exit 2 ;;
esac

packages=("${DUV_BUILD_PACKAGES[@]}" "${DUV_RUN_PACKAGES[@]}")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    packages+=(xvfb xauth)
fi
duv_install_missing "${packages[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target "$target" -j "$(nproc 2>/dev/null || echo 2)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Sem tela gráfica: iniciando $program num servidor X virtual (xvfb-run)."
    exec xvfb-run -a "$path" "$@"
fi
exec "$path" "$@"
