#!/usr/bin/env bash
# Qt 6.4.2 for Windows (64-bit, MinGW-w64), built once per machine from
# Debian's own Qt sources and kept in a cache folder outside the tree.
#   scripts/windows/qt.sh             builds and installs it (nothing when it is there)
#   scripts/windows/qt.sh --check     exits 0 when it is ready, 1 when not; quick
#   scripts/windows/qt.sh --prefix    prints the folder it is installed in
#   scripts/windows/qt.sh --pack F    writes the installed Qt as the archive F (.tar.xz)
#   scripts/windows/qt.sh --unpack F  installs the archive F instead of building
# An archive at ../shared/windows/qt6-win.tar.xz (beside the repository) with
# its .sha256 is unpacked instead of building. Nothing prebuilt is downloaded.
# Only the modules the suite uses are built: qtbase (Core, Gui, Widgets,
# Network, Test) as shared libraries, without OpenGL, SQL, D-Bus or printing;
# qtmultimedia for the sounds (Windows Media Foundation), and qtshadertools,
# which qtmultimedia needs to build.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/deps.sh
source scripts/windows/packages.sh

QT_VERSION=6.4.2
CACHE=${DUV_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/duv-suite}
PREFIX=$CACHE/qt6-windows-$QT_VERSION
SHARED_ARCHIVE=../shared/windows/qt6-win.tar.xz
TOOLCHAIN=$PWD/cmake/mingw-w64-x86_64.cmake


ready() {
    [ -f "$PREFIX/lib/cmake/Qt6/Qt6Config.cmake" ] && [ -f "$PREFIX/bin/Qt6Widgets.dll" ] &&
        [ -f "$PREFIX/plugins/platforms/qwindows.dll" ] && [ -f "$PREFIX/bin/Qt6Multimedia.dll" ] &&
        [ -f "$PREFIX/.complete" ]
}

unpack() {
    local archive=$1
    if [ -f "$archive.sha256" ]; then
        echo "Conferindo $archive"
        (cd "$(dirname "$archive")" && sha256sum --check --quiet "$(basename "$archive").sha256")
    fi
    rm -rf "$PREFIX.new"
    mkdir -p "$PREFIX.new"
    tar -xJf "$archive" -C "$PREFIX.new"
    [ -f "$PREFIX.new/lib/cmake/Qt6/Qt6Config.cmake" ] || {
        echo "O arquivo $archive não contém o Qt para Windows." >&2
        rm -rf "$PREFIX.new"
        exit 1
    }
    touch "$PREFIX.new/.complete"
    rm -rf "$PREFIX"
    mv "$PREFIX.new" "$PREFIX"
    echo "Qt para Windows instalado em $PREFIX"
}

sources() {
    # Debian's source packages: a deb-src entry beside the existing sources.
    local list=/etc/apt/sources.list.d/duv-debian-src.sources
    if ! apt-get source --print-uris qt6-base >/dev/null 2>&1; then
        local sudo=()
        [ "$(id -u)" -ne 0 ] && sudo=(sudo)
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            "${sudo[@]}" tee "$list" >/dev/null
        "${sudo[@]}" apt-get update -qq
    fi
    mkdir -p "$CACHE/src"
    if [ ! -d "$CACHE/src/qtbase-src" ]; then
        (cd "$CACHE/src" && apt-get source --download-only qt6-base &&
            tar -xf qt6-base_"$QT_VERSION"*.orig.tar.* &&
            mv "qtbase-everywhere-src-$QT_VERSION" qtbase-src)
    fi
    local module
    for module in shadertools multimedia; do
        if [ ! -d "$CACHE/src/qt$module-src" ]; then
            (cd "$CACHE/src" && apt-get source --download-only "qt6-$module" &&
                tar -xf "qt6-${module}_$QT_VERSION".orig.tar.* &&
                mv "qt$module-everywhere-src-$QT_VERSION" "qt$module-src")
        fi
    done
}

# One more Qt module built against the installed qtbase and installed beside it.
build_module() {
    local module=$1
    shift
    if [ ! -f "$CACHE/qt$module-build/build.ninja" ]; then
        cmake -G Ninja -S "$CACHE/src/qt$module-src" -B "$CACHE/qt$module-build" \
            -DCMAKE_TOOLCHAIN_FILE="$PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
            -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
            -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF "$@"
    fi
    cmake --build "$CACHE/qt$module-build" -j "$(nproc 2>/dev/null || echo 2)"
    cmake --install "$CACHE/qt$module-build"
}

build() {
    sources
    # Debian's repacked source leaves out the Wintab headers: no tablet
    # input (the suite needs none). Direct2D stays on: without it QtGui
    # leaves out the DirectWrite font database that the Windows platform
    # plugin still links against.
    if [ ! -f "$CACHE/qtbase-build/build.ninja" ]; then
        cmake -G Ninja -S "$CACHE/src/qtbase-src" -B "$CACHE/qtbase-build" \
            -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$PREFIX" \
            -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
            -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=ON \
            -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no \
            -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_vulkan=OFF \
            -DFEATURE_system_zlib=OFF -DFEATURE_tabletevent=OFF
    fi
    cmake --build "$CACHE/qtbase-build" -j "$(nproc 2>/dev/null || echo 2)"
    cmake --install "$CACHE/qtbase-build"
    build_module shadertools
    # Sounds only: no FFmpeg, no spatial audio, no QML. Windows Media
    # Foundation's libraries are looked for as Mf, Mfplat...: MinGW-w64 names
    # them in lower case, which a Linux file system tells apart.
    # Its sources also include some Windows headers in another case than
    # MinGW-w64's (Mferror.h for mferror.h, QUrl.h for qurl.h): a folder of links
    # in that case.
    local mingw=/usr/x86_64-w64-mingw32/lib
    local headers=$CACHE/mingw-header-case
    mkdir -p "$headers"
    local name
    for name in Dbt Functiondiscoverykeys_devpkey InitGuid Mferror Mfidl Mfreadwrite Wmcodecdsp; do
        ln -sf "/usr/x86_64-w64-mingw32/include/${name,,}.h" "$headers/$name.h"
    done
    ln -sf "$PREFIX/include/QtCore/qurl.h" "$headers/QUrl.h"
    # The suite plays sounds only (QSoundEffect, which the library itself
    # plays through Windows' audio): the media player and camera plugin,
    # which needs QtConcurrent, is left out.
    sed -i 's/^if (QT_FEATURE_wmf)$/if (QT_FEATURE_wmf AND TARGET Qt::Concurrent)/' \
        "$CACHE/src/qtmultimedia-src/src/plugins/multimedia/CMakeLists.txt"
    build_module multimedia -DCMAKE_CXX_FLAGS="-I$headers" -DFEATURE_ffmpeg=OFF \
        -DFEATURE_spatialaudio=OFF -DFEATURE_spatialaudio_quick3d=OFF -DFEATURE_wmf=ON \
        -DWMF_MF_LIBRARY=$mingw/libmf.a -DWMF_MFPLAT_LIBRARY=$mingw/libmfplat.a \
        -DWMF_MFUUID_LIBRARY=$mingw/libmfuuid.a -DWMF_MFCORE_LIBRARY=$mingw/libmfcore.a \
        -DWMF_PROPSYS_LIBRARY=$mingw/libpropsys.a
    # Qt's Portuguese texts, the same files on every platform (Debian's
    # qt6-translations-l10n).
    mkdir -p "$PREFIX/translations"
    cp /usr/share/qt6/translations/qtbase_pt_BR.qm "$PREFIX/translations/"
    touch "$PREFIX/.complete"
    echo "Qt para Windows instalado em $PREFIX"
}

case "${1:-}" in
    --check)
        ready
        ;;
    --prefix)
        echo "$PREFIX"
        ;;
    --pack)
        [ -n "${2:-}" ] || { echo "Uso: $0 --pack ARQUIVO.tar.xz" >&2; exit 2; }
        ready || { echo "O Qt para Windows não está instalado em $PREFIX." >&2; exit 1; }
        tar -cJf "$2" -C "$PREFIX" --exclude=.complete .
        (cd "$(dirname "$2")" && sha256sum "$(basename "$2")" > "$(basename "$2").sha256")
        echo "Gravado $2 (e $2.sha256)"
        ;;
    --unpack)
        [ -n "${2:-}" ] || { echo "Uso: $0 --unpack ARQUIVO.tar.xz" >&2; exit 2; }
        unpack "$2"
        ;;
    "")
        ready && { echo "Qt para Windows já está em $PREFIX"; exit 0; }
        duv_install_missing "${DUV_WINDOWS_PACKAGES[@]}"
        if [ -f "$SHARED_ARCHIVE" ]; then
            unpack "$SHARED_ARCHIVE"
        else
            build
        fi
        ;;
    *)
        echo "Uso: $0 [--check | --prefix | --pack ARQUIVO | --unpack ARQUIVO]" >&2
        exit 2
        ;;
esac
