# The Debian packages of the Windows build, sourced by the scripts beside it:
# the MinGW-w64 compiler, Wine to run what it builds (and a virtual X server
# for its windows), the Linux Qt's host tools (moc, rcc, uic, qsb), the
# source package tools, rsvg-convert and icotool for the programs' .ico
# files, Qt's Portuguese translations shipped beside the programs, and NSIS
# with MinGW's objdump for the setup program.
DUV_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine64 xvfb xauth dpkg-dev qt6-base-dev-tools
                      qt6-shadertools-dev qt6-shader-baker librsvg2-bin icoutils xz-utils
                      qt6-translations-l10n nsis binutils-mingw-w64-x86-64 xdotool imagemagick)

# What scripts/windows/screenshots.sh adds: xdotool drives the programs,
# ImageMagick's import takes the pictures, xwininfo (x11-utils) finds the
# windows' places.
DUV_WINDOWS_SCREENSHOT_PACKAGES=(xdotool imagemagick x11-utils)
