# The last step of `cmake --install` of the Windows build (cmake/Install.cmake
# runs it after the programs, plugins and shipped files are in place):
#  - the programs stripped, their debug information kept in the build
#    (DUV_DEBUG_DIR/NAME.debug, which the stripped executable names for a
#    debugger; the environment's DUV_WINDOWS_DEBUG_DIR, if set, in its
#    place), not installed;
#  - the libraries every program and plugin imports, and theirs, found among
#    Qt's and MinGW's (DUV_RUNTIME_DIRS, in that order), copied beside the
#    programs: followed from the import tables, so the list never goes
#    stale; the system's own (KERNEL32, USER32...) are left to Windows;
#  - every library installed stripped (their debug information stays where
#    they come from, Qt's folder and MinGW's).
# Given by the install rule: DUV_PROGRAMS, DUV_PLUGINS (paths under the
# prefix), DUV_DEBUG_DIR, DUV_RUNTIME_DIRS, DUV_OBJCOPY, DUV_OBJDUMP, DUV_STRIP.
#
# The build runs it too (duv_deploy_windows, cmake/WindowsCross.cmake) to put
# beside one program in the build the libraries it imports, not stripped:
#   cmake -DDUV_DEPLOY_FOLDER=DIR -DDUV_PROGRAMS=NAME -DDUV_PLUGINS=A|B
#         -DDUV_RUNTIME_DIRS=A|B -DDUV_OBJDUMP=OBJDUMP -P WindowsRuntime.cmake
if(DEFINED DUV_DEPLOY_FOLDER)
    set(prefix "${DUV_DEPLOY_FOLDER}")
    string(REPLACE "|" ";" DUV_PLUGINS "${DUV_PLUGINS}")
    string(REPLACE "|" ";" DUV_RUNTIME_DIRS "${DUV_RUNTIME_DIRS}")
    set(install OFF)
else()
    set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    if(DEFINED ENV{DUV_WINDOWS_DEBUG_DIR})
        set(DUV_DEBUG_DIR "$ENV{DUV_WINDOWS_DEBUG_DIR}")
    endif()
    set(install ON)
endif()

function(_duv_run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "Failed (${status}): ${command}")
    endif()
endfunction()

set(pending)
foreach(program IN LISTS DUV_PROGRAMS)
    set(exe "${prefix}/${program}.exe")
    list(APPEND pending "${exe}")
    if(NOT install)
        continue()
    endif()
    file(MAKE_DIRECTORY "${DUV_DEBUG_DIR}")
    message(STATUS "Stripping: ${exe} (debug information in ${DUV_DEBUG_DIR}/${program}.debug)")
    _duv_run(${DUV_OBJCOPY} --only-keep-debug "${exe}" "${DUV_DEBUG_DIR}/${program}.debug")
    _duv_run(${DUV_STRIP} --strip-all "${exe}")
    execute_process(COMMAND ${DUV_OBJCOPY} --add-gnu-debuglink=${program}.debug "${exe}"
                    WORKING_DIRECTORY "${DUV_DEBUG_DIR}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Failed (${status}): adding the debug link to ${exe}")
    endif()
endforeach()
foreach(plugin IN LISTS DUV_PLUGINS)
    list(APPEND pending "${prefix}/${plugin}")
endforeach()

set(seen)
while(pending)
    list(POP_FRONT pending file)
    execute_process(COMMAND ${DUV_OBJDUMP} -p "${file}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Failed (${status}): ${DUV_OBJDUMP} -p ${file}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
    foreach(import IN LISTS imports)
        string(REGEX REPLACE "^DLL Name: " "" dll "${import}")
        string(STRIP "${dll}" dll)
        list(FIND seen "${dll}" index)
        if(NOT index EQUAL -1)
            continue()
        endif()
        list(APPEND seen "${dll}")
        foreach(dir IN LISTS DUV_RUNTIME_DIRS)
            if(EXISTS "${dir}/${dll}" AND NOT IS_DIRECTORY "${dir}/${dll}")
                if(install)
                    message(STATUS "Installing: ${prefix}/${dll}")
                    file(COPY_FILE "${dir}/${dll}" "${prefix}/${dll}")
                else()
                    file(COPY_FILE "${dir}/${dll}" "${prefix}/${dll}" ONLY_IF_DIFFERENT)
                endif()
                list(APPEND pending "${prefix}/${dll}")
                break()
            endif()
        endforeach()
    endforeach()
endwhile()

if(NOT install)
    return()
endif()
file(GLOB_RECURSE libraries "${prefix}/*.dll")
list(SORT libraries)
_duv_run(${DUV_STRIP} --strip-unneeded ${libraries})
