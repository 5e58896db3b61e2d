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
# Where the libraries the programs import are found, in this order: Qt's
# and MinGW's (libstdc++, libgcc, winpthread). The system's own are left to
# Windows (cmake/WindowsRuntime.cmake).
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE DUV_MINGW_LIBSTDCXX OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(DUV_MINGW_GCC_DIR "${DUV_MINGW_LIBSTDCXX}" DIRECTORY)
find_file(DUV_MINGW_WINPTHREAD libwinpthread-1.dll
          PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH REQUIRED)
get_filename_component(DUV_MINGW_LIB_DIR "${DUV_MINGW_WINPTHREAD}" DIRECTORY)
set(DUV_RUNTIME_DIRS ${DUV_QT_WINDOWS}/bin ${DUV_MINGW_GCC_DIR} ${DUV_MINGW_LIB_DIR})

# Qt's plugins the programs load, under Qt's plugins folder, and its
# translation of its own buttons and dialogs (put into the Windows Qt by
# scripts/windows/qt.sh).
set(DUV_WINDOWS_PLUGINS platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll)
set(DUV_QT_PT_BR ${DUV_QT_WINDOWS}/translations/qtbase_pt_BR.qm)

set(DUV_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

# duv_deploy_windows(target): in the build, the Qt and MinGW pieces beside
# the program, as an installation has them (cmake/Install.cmake), with Qt's
# offscreen platform too, for running it without a screen as the tests do;
# the libraries are those it and its plugins import
# (cmake/WindowsRuntime.cmake), not stripped.
function(duv_deploy_windows target)
    set(dir $<TARGET_FILE_DIR:${target}>)
    set(plugins ${DUV_WINDOWS_PLUGINS} platforms/qoffscreen.dll)
    set(commands)
    foreach(plugin IN LISTS plugins)
        get_filename_component(folder ${plugin} DIRECTORY)
        list(APPEND commands
            COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/${folder}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${DUV_QT_WINDOWS}/plugins/${plugin}
                    ${dir}/${folder})
    endforeach()
    # Lists go to the script with | between their items.
    string(REPLACE ";" "|" plugin_list "${plugins}")
    string(REPLACE ";" "|" runtime_dirs "${DUV_RUNTIME_DIRS}")
    list(APPEND commands
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/translations
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${DUV_QT_PT_BR} ${dir}/translations
        COMMAND ${CMAKE_COMMAND} -DDUV_DEPLOY_FOLDER=${dir} -DDUV_PROGRAMS=${target}
                -DDUV_PLUGINS=${plugin_list} -DDUV_RUNTIME_DIRS=${runtime_dirs}
                -DDUV_OBJDUMP=${CMAKE_OBJDUMP} -P ${PROJECT_SOURCE_DIR}/cmake/WindowsRuntime.cmake)
    add_custom_target(${target}_windows_deploy ALL ${commands} VERBATIM)
    add_dependencies(${target}_windows_deploy ${target})
endfunction()
