#!/usr/bin/env bash
# Makes the suite's setup program for Windows from the Windows build:
#   build-windows/FerramentasDUV-<versão>-instalar.exe
# It installs the four programs and duvtool, the Qt and MinGW libraries they
# import (followed from the executables' import tables, so the list never
# goes stale), Qt's plugins and Portuguese translation, and the files the
# programs expect beside them.
#   scripts/windows/installer.sh              builds first (scripts/windows/build.sh)
#   scripts/windows/installer.sh --no-build   uses build-windows as it is
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/deps.sh
source scripts/windows/packages.sh
duv_install_missing "${DUV_WINDOWS_PACKAGES[@]}"

[ "${1:-}" = --no-build ] || scripts/windows/build.sh
build=$PWD/build-windows
qt=$(scripts/windows/qt.sh --prefix)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "Versão não encontrada em $build/CMakeCache.txt" >&2; exit 1; }

work=$build/installer
stage=$work/stage
rm -rf "$work"
mkdir -p "$stage"

programs=(inventario/DUV_Inventario.exe viewer/DUVViewer.exe repair/RecuperaTabelas.exe crlf/CRLF.exe
          duvtool/duvtool.exe)
plugins=(platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll)
# The programs go in stripped; their debug information stays beside the
# build (build-windows/installer/debug/NAME.debug, which the stripped
# executable names for a debugger), not installed.
mkdir -p "$work/debug"
for program in "${programs[@]}"; do
    name=$(basename "$program" .exe)
    x86_64-w64-mingw32-objcopy --only-keep-debug "$build/$program" "$work/debug/$name.debug"
    x86_64-w64-mingw32-strip --strip-all -o "$stage/$name.exe" "$build/$program"
    (cd "$work/debug" && x86_64-w64-mingw32-objcopy --add-gnu-debuglink="$name.debug" "$stage/$name.exe")
done
for plugin in "${plugins[@]}"; do
    mkdir -p "$stage/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$stage/$plugin"
done
mkdir -p "$stage/translations"
cp "$qt/translations/qtbase_pt_BR.qm" "$stage/translations/"
cp inventario/leiame.txt "$stage/"
cp "$build/repair/CFOP.cds" "$build/repair/Success.wav" "$build/repair/Error.wav" "$stage/"
cp "$build/inventario/DUV_Inventario_windows/DUV_Inventario.ico" "$work/FerramentasDUV.ico"

# The libraries every executable and plugin imports, and theirs, found among
# Qt's and MinGW's; the system's own (KERNEL32, USER32...) are left to Windows.
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
search=("$qt/bin" "$gcc_dir" /usr/x86_64-w64-mingw32/lib)
imports() {
    x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'
}
pending=("$stage"/*.exe "${plugins[@]/#/$stage/}")
while [ ${#pending[@]} -gt 0 ]; do
    file=${pending[0]}
    pending=("${pending[@]:1}")
    while read -r dll; do
        [ -e "$stage/$dll" ] && continue
        for dir in "${search[@]}"; do
            if [ -f "$dir/$dll" ]; then
                cp "$dir/$dll" "$stage/$dll"
                pending+=("$stage/$dll")
                break
            fi
        done
    done < <(imports "$file")
done

# The libraries go in stripped too (their debug information stays where
# they come from, Qt's folder and MinGW's).
find "$stage" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

# What the uninstaller removes: exactly what was installed.
{
    (cd "$stage" && find . -type f | sort) | sed 's|^\./||; s|/|\\|g' |
        while read -r f; do printf '!insertmacro REMOVE_FILE "$INSTDIR\\%s"\n' "$f"; done
    (cd "$stage" && find . -mindepth 1 -type d | sort -r) | sed 's|^\./||; s|/|\\|g' |
        while read -r d; do printf 'RMDir "$INSTDIR\\%s"\n' "$d"; done
} > "$work/files.nsh"

out=$build/FerramentasDUV-$version-instalar.exe
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DFILES="$work/files.nsh" \
         -DOUTFILE="$out" scripts/windows/FerramentasDUV.nsi
echo "Programa de instalação gravado em $out"
