#!/usr/bin/env bash
# Installs the Debian packages the suite needs, only those that are missing.
# Sourced by run.sh and test.sh; takes the package list as arguments.
set -euo pipefail

duv_install_missing() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Instalando pacotes que faltam: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What every build needs (librsvg2-bin's rsvg-convert renders the SVG icons to
# PNG at build time; libqt6multimedia6 plays the repair tool's sounds).
DUV_BUILD_PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev qt6-base-dev qt6-base-dev-tools
                    librsvg2-bin qt6-multimedia-dev libqt6multimedia6 libgl-dev
                    fonts-dejavu-core)

# What starting the programs adds: Qt's Portuguese texts for its own dialogs.
DUV_RUN_PACKAGES=(qt6-translations-l10n)

# What the tests add: a real browser that reads the inventory's printout and
# prints its book to PDF, poppler-utils to count and read the PDF's pages,
# clang-format for the format check (scripts/format-check.sh), and what the
# check of the Debian package uses (scripts/linux/package-check.sh):
# dpkg-shlibdeps for its dependencies, lintian, desktop-file-validate, man to
# read the manual pages, and a virtual X server with xdotool and ImageMagick's
# import to see each installed program's first window.
DUV_TEST_PACKAGES=(chromium poppler-utils clang-format dpkg-dev lintian desktop-file-utils man-db xvfb
                   xauth xdotool imagemagick)
