#!/usr/bin/env bash
# Makes the suite's setup program for Windows from the Windows build:
#   build-windows/FerramentasDUV-<versão>-instalar.exe
# What it installs is what `cmake --install build-windows` lays out
# (cmake/Install.cmake): the four programs and duvtool, stripped (their debug
# information in build-windows/installer/debug), the Qt and MinGW libraries
# they import, Qt's plugins and Portuguese translation, and the files the
# programs expect beside them. The programs and their titles (the Start
# menu's shortcuts) come from build-windows/programs.txt (cmake/Programs.cmake).
#   scripts/windows/installer.sh              builds first (scripts/windows/build.sh)
#   scripts/windows/installer.sh --no-build   uses build-windows as it is
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/deps.sh
source scripts/windows/packages.sh
duv_install_missing "${DUV_WINDOWS_PACKAGES[@]}"

[ "${1:-}" = --no-build ] || scripts/windows/build.sh
build=$PWD/build-windows
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "Versão não encontrada em $build/CMakeCache.txt" >&2; exit 1; }

work=$build/installer
stage=$work/stage
rm -rf "$work"
mkdir -p "$stage"

cmake --install "$build" --prefix "$stage" >"$work/install.log" ||
    { cat "$work/install.log" >&2; echo "A instalação em $stage falhou." >&2; exit 1; }
cp "$build/inventario/DUV_Inventario_windows/DUV_Inventario.ico" "$work/FerramentasDUV.ico"

# The programs: the ones whose files the setup program and the uninstaller
# find open, and the Start menu's shortcuts to those with a title (NSIS
# reads a file without a byte order mark in the system's code page).
{
    printf '\xef\xbb\xbf'
    echo '!macro RUNNING_PROGRAMS'
    while IFS=$'\t' read -r name _ _; do
        printf '    !insertmacro RUNNING_PROGRAM "%s.exe"\n' "$name"
    done < "$build/programs.txt"
    echo '!macroend'
    echo '!macro CREATE_SHORTCUTS'
    while IFS=$'\t' read -r name _ title; do
        [ -z "$title" ] ||
            printf '    CreateShortcut "$SMPROGRAMS\\${PRODUCT}\\%s.lnk" "$INSTDIR\\%s.exe"\n' "$title" "$name"
    done < "$build/programs.txt"
    echo '!macroend'
    echo '!macro REMOVE_SHORTCUTS'
    while IFS=$'\t' read -r _ _ title; do
        [ -z "$title" ] || printf '    Delete "$SMPROGRAMS\\${PRODUCT}\\%s.lnk"\n' "$title"
    done < "$build/programs.txt"
    echo '!macroend'
} > "$work/programs.nsh"

# What the uninstaller removes: exactly what was installed.
{
    (cd "$stage" && find . -type f | sort) | sed 's|^\./||; s|/|\\|g' |
        while read -r f; do printf '!insertmacro REMOVE_FILE "$INSTDIR\\%s"\n' "$f"; done
    (cd "$stage" && find . -mindepth 1 -type d | sort -r) | sed 's|^\./||; s|/|\\|g' |
        while read -r d; do printf 'RMDir "$INSTDIR\\%s"\n' "$d"; done
} > "$work/files.nsh"

out=$build/FerramentasDUV-$version-instalar.exe
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DFILES="$work/files.nsh" \
         -DPROGRAMS="$work/programs.nsh" \
         -DOUTFILE="$out" scripts/windows/FerramentasDUV.nsi
echo "Programa de instalação gravado em $out"
