# The Windows build made on Linux: every program, test and benchmark of the
# build runs under Wine through build-windows/wine-run (CMake puts it in front
# of the tests and of the programs the build itself runs), and each of the
# five programs gets beside it the Qt libraries, plugins, translations and
# MinGW runtime it needs, so that `wine X.exe` starts it.

find_program(DUV_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
# The Wine server, for the scripts that start and stop it (screenshots.sh).
find_program(DUV_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH
             REQUIRED)

# Qt's own folder, from where its CMake package was found (lib/cmake/Qt6).
get_filename_component(DUV_QT_WINDOWS "${Qt6_DIR}/../../.." ABSOLUTE)
# The MinGW runtime: libstdc++, libgcc and winpthread.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE DUV_MINGW_LIBSTDCXX OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(DUV_MINGW_GCC_DIR "${DUV_MINGW_LIBSTDCXX}" DIRECTORY)
find_file(DUV_MINGW_WINPTHREAD libwinpthread-1.dll
          PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH REQUIRED)
get_filename_component(DUV_MINGW_LIB_DIR "${DUV_MINGW_WINPTHREAD}" DIRECTORY)
set(DUV_MINGW_RUNTIME ${DUV_MINGW_GCC_DIR}/libstdc++-6.dll ${DUV_MINGW_GCC_DIR}/libgcc_s_seh-1.dll
                      ${DUV_MINGW_WINPTHREAD})

# Qt's translation of its own buttons and dialogs (Debian's qt6-translations-l10n:
# the .qm files are the same on every platform).
find_file(DUV_QT_PT_BR qtbase_pt_BR.qm PATHS /usr/share/qt6/translations
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

set(DUV_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

# duv_deploy_windows(target): the Qt and MinGW pieces beside the program
# (with Qt's offscreen platform too, for running it without a screen, as the
# tests built beside a program do).
function(duv_deploy_windows target)
    set(dir $<TARGET_FILE_DIR:${target}>)
    set(qt ${DUV_QT_WINDOWS})
    set(dlls ${qt}/bin/Qt6Core.dll ${qt}/bin/Qt6Gui.dll ${qt}/bin/Qt6Widgets.dll
             ${qt}/bin/Qt6Network.dll ${qt}/bin/Qt6Multimedia.dll ${DUV_MINGW_RUNTIME})
    set(commands
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dlls} ${dir}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/platforms ${dir}/styles ${dir}/imageformats
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt}/plugins/platforms/qwindows.dll
                ${qt}/plugins/platforms/qoffscreen.dll ${dir}/platforms
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt}/plugins/styles/qwindowsvistastyle.dll
                ${dir}/styles
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt}/plugins/imageformats/qico.dll
                ${dir}/imageformats)
    if(DUV_QT_PT_BR)
        list(APPEND commands
            COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/translations
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${DUV_QT_PT_BR} ${dir}/translations)
    endif()
    add_custom_target(${target}_windows_deploy ALL ${commands} VERBATIM)
    add_dependencies(${target}_windows_deploy ${target})
endfunction()
