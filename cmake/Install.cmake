# What `cmake --install` puts where, and the Debian package CPack makes of it
# (`cmake --build build --target package`: build/ferramentas-duv_<version>_<arch>.deb).
#
# Linux: the programs and duvtool in bin; the files the programs read beside
# them in a build (the inventory tool's leiame.txt, the repair tool's CFOP.cds
# and sounds) in share/ferramentas-duv, where ProgramLocation finds them; a
# desktop entry and an icon at the usual sizes per program; duvtool's manual
# page, written from its --help.
#
# Windows: everything in the one folder the setup program installs
# (scripts/windows/installer.sh packs what `cmake --install build-windows
# --prefix STAGE` puts in STAGE): the programs, stripped; the files they
# read beside them; Qt's plugins and its Portuguese translation; and the Qt
# and MinGW libraries they import (cmake/WindowsRuntime.cmake).
#
# The programs are those of cmake/Programs.cmake.
include(GNUInstallDirs)

set(DUV_SHIPPED_FILES
    ${PROJECT_SOURCE_DIR}/inventario/app/leiame.txt
    ${PROJECT_BINARY_DIR}/repair/CFOP.cds
    ${PROJECT_BINARY_DIR}/repair/Success.wav
    ${PROJECT_BINARY_DIR}/repair/Error.wav)

# A build with sanitizers is for tests only: it installs nothing.
if(DUV_SANITIZE)
    return()
endif()

if(WIN32)
    install(TARGETS ${DUV_PROGRAMS} RUNTIME DESTINATION .)
    install(FILES ${DUV_SHIPPED_FILES} DESTINATION .)
    foreach(plugin IN LISTS DUV_WINDOWS_PLUGINS)
        get_filename_component(folder ${plugin} DIRECTORY)
        install(FILES ${DUV_QT_WINDOWS}/plugins/${plugin} DESTINATION ${folder})
    endforeach()
    install(FILES ${DUV_QT_PT_BR} DESTINATION translations)
    # The libraries, found and stripped once everything above is in place.
    install(CODE "
        set(DUV_PROGRAMS \"${DUV_PROGRAMS}\")
        set(DUV_PLUGINS \"${DUV_WINDOWS_PLUGINS}\")
        set(DUV_DEBUG_DIR \"${PROJECT_BINARY_DIR}/installer/debug\")
        set(DUV_RUNTIME_DIRS \"${DUV_RUNTIME_DIRS}\")
        set(DUV_OBJCOPY \"${CMAKE_OBJCOPY}\")
        set(DUV_OBJDUMP \"${CMAKE_OBJDUMP}\")
        set(DUV_STRIP \"${CMAKE_STRIP}\")")
    install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/WindowsRuntime.cmake)
    return()
endif()

set(DUV_PACKAGE_NAME ferramentas-duv)
set(DUV_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/${DUV_PACKAGE_NAME})

install(TARGETS ${DUV_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${DUV_SHIPPED_FILES} DESTINATION ${DUV_SHARE_DIR})

# Desktop entries and icons, named ferramentas-duv-<program> so that they
# cannot clash with another package's.
set(DUV_DESKTOP_ICON_SIZES 16 24 32 48 64 128 256)
set(icon_files)
foreach(program IN LISTS DUV_WINDOW_PROGRAMS)
    set(name ${DUV_PACKAGE_NAME}-${program})
    # The entry's Name is the program's title.
    set(DUV_TITLE "${DUV_TITLE_${program}}")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/${name}.desktop.in
                   ${PROJECT_BINARY_DIR}/packaging/${name}.desktop @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/${name}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/icons/${program}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
            RENAME ${name}.svg)
    foreach(size IN LISTS DUV_DESKTOP_ICON_SIZES)
        set(png ${PROJECT_BINARY_DIR}/desktop-icons/${size}/${name}.png)
        add_custom_command(
            OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/desktop-icons/${size}
            COMMAND ${DUV_RSVG_CONVERT} --width=${size} --height=${size} --output=${png}
                    ${PROJECT_SOURCE_DIR}/icons/${program}.svg
            DEPENDS ${PROJECT_SOURCE_DIR}/icons/${program}.svg
            VERBATIM)
        list(APPEND icon_files ${png})
        install(FILES ${png}
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
endforeach()
add_custom_target(desktop_icons ALL DEPENDS ${icon_files})

# The manual pages, compressed as Debian keeps them (no name or time stamp in
# the gzip header, so that the package is reproducible): the programs' own,
# written by hand, and duvtool's, written from its --help.
find_program(DUV_GZIP gzip REQUIRED)
set(man_pages)
foreach(program IN LISTS DUV_WINDOW_PROGRAMS)
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    add_custom_command(
        OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/linux/man/${program}.1 ${page}
        COMMAND ${DUV_GZIP} -9nf ${page}
        DEPENDS ${PROJECT_SOURCE_DIR}/packaging/linux/man/${program}.1
        VERBATIM)
    list(APPEND man_pages ${page}.gz)
endforeach()
set(man ${PROJECT_BINARY_DIR}/man/duvtool.1)
add_custom_command(
    OUTPUT ${man}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
            ${CMAKE_COMMAND} -DDUVTOOL=$<TARGET_FILE:duvtool> -DOUTPUT=${man}
            -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    COMMAND ${DUV_GZIP} -9nf ${man}
    DEPENDS duvtool ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    COMMENT "Writing duvtool's manual page"
    VERBATIM)
list(APPEND man_pages ${man}.gz)
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's own documents: copyright and change log, as Debian wants them.
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
add_custom_command(
    OUTPUT ${changelog}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/linux/changelog ${changelog}
    COMMAND ${DUV_GZIP} -9nf ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/linux/changelog
    VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/copyright ${changelog}.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${DUV_PACKAGE_NAME})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${DUV_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ferramentas DUV")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programas de apoio ao DUV, os livros fiscais do ICMS")
set(CPACK_PACKAGE_DESCRIPTION
"Quatro programas para contribuintes e contadores que escrituram os livros
fiscais do ICMS no DUV, e o duvtool, que roda o mesmo código na linha de
comando:
 - ${DUV_TITLE_DUV_Inventario} (DUV_Inventario): prepara o inventário de estoque de um
   movimento do DUV e grava os registros 10, 11, 74, 75 e 90 do arquivo
   texto fiscal;
 - ${DUV_TITLE_DUVViewer} (DUVViewer): mostra o registro e o campo do leiaute sob
   o cursor num arquivo texto fiscal;
 - ${DUV_TITLE_RecuperaTabelas} (RecuperaTabelas): restaura as tabelas do DUV a
   partir das cópias limpas e refaz as listas de contribuintes e períodos;
 - ${DUV_TITLE_CRLF} (CRLF): aponta as linhas sem CR LF no fim e grava uma
   cópia corrigida.
O DUV é de outro fabricante e não faz parte do pacote.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Equipe das Ferramentas DUV <ferramentas-duv@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
# The libraries from the executables' own links (dpkg-shlibdeps); besides
# them, Qt's Portuguese texts for its dialogs and the multimedia library
# whose plugins play the repair tool's sounds.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, libqt6multimedia6")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${DUV_PACKAGE_NAME})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
