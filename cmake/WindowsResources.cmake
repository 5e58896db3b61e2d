# The Windows resources of an executable: its icon (IDI_ICON1, which Qt's
# Windows platform plugin also takes as the default window icon, and which
# Explorer shows for the .exe) and its version block. Built on Windows only
# (a MinGW-w64 cross build included); elsewhere duv_windows_resources does
# nothing. Needs cmake/Icons.cmake (rsvg-convert) and icotool (Debian
# package icoutils) on the build machine.
if(WIN32)
    find_program(DUV_ICOTOOL icotool DOC "icotool, which packs the PNG files of an icon into a .ico")
    if(NOT DUV_ICOTOOL)
        message(FATAL_ERROR
            "icotool was not found: the Windows build needs it to make the programs' .ico files. "
            "On Debian/Ubuntu install the package icoutils.")
    endif()
endif()

# _duv_rc_string(out text): `text` (UTF-8) as the inside of a quoted string of
# a .rc file in code page 1252: backslashes and quotes escaped, the letters of
# Portuguese and a few signs as octal escapes. Any other character outside
# printable ASCII stops the configuration rather than reach the file garbled.
function(_duv_rc_string out original)
    string(REPLACE "\\" "\\\\" text "${original}")
    string(REPLACE "\"" "\"\"" text "${text}")
    foreach(pair
            "á;341" "à;340" "â;342" "ã;343" "ç;347" "é;351" "ê;352" "í;355" "ó;363" "ô;364"
            "õ;365" "ú;372" "ü;374" "Á;301" "À;300" "Â;302" "Ã;303" "Ç;307" "É;311" "Ê;312"
            "Í;315" "Ó;323" "Ô;324" "Õ;325" "Ú;332" "Ü;334" "ª;252" "º;272" "©;251" "°;260"
            "€;200" "–;226" "—;227" "‘;221" "’;222" "“;223" "”;224")
        list(GET pair 0 letter)
        list(GET pair 1 code)
        string(REPLACE "${letter}" "\\${code}" text "${text}")
    endforeach()
    if(text MATCHES "[^ -~]")
        message(FATAL_ERROR "A text of a Windows resource has a character that "
                            "cmake/WindowsResources.cmake does not write in Windows-1252: ${original}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# _duv_rc_version(out version): "1.0.7" as the four numbers of a VERSIONINFO
# statement, "1,0,7,0".
function(_duv_rc_version out version)
    if(NOT version MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
        message(FATAL_ERROR "Not a version of up to four numbers: ${version}")
    endif()
    string(REPLACE "." ";" numbers "${version}")
    list(LENGTH numbers count)
    while(count LESS 4)
        list(APPEND numbers 0)
        math(EXPR count "${count} + 1")
    endwhile()
    foreach(number IN LISTS numbers)
        if(number GREATER 65535)
            message(FATAL_ERROR "A version number above 65535: ${version}")
        endif()
    endforeach()
    string(REPLACE ";" "," numbers "${numbers}")
    set(${out} "${numbers}" PARENT_SCOPE)
endfunction()

# duv_windows_resources(target DESCRIPTION text ICON file.svg
#                       [VERSION 1.0.7.0] [PRODUCT_VERSION 1.0.7]
#                       [ORIGINAL_FILENAME name] [COMMENTS text])
#
# Renders ICON at DUV_PROGRAM_ICON_SIZES into <target>.ico (the 256 pixel
# picture kept as PNG, the smaller ones as bitmaps) and compiles a generated
# <target>.rc into target: the icon as IDI_ICON1 and a version block in
# Portuguese (Brazil), code page 1252, with FileDescription DESCRIPTION,
# FileVersion VERSION (default: the project's version in four numbers),
# ProductVersion PRODUCT_VERSION (default: the project's version),
# ProductName "Ferramentas DUV", InternalName target, OriginalFilename
# ORIGINAL_FILENAME (default: the executable's name) and, when given,
# Comments.
function(duv_windows_resources target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG ""
        "DESCRIPTION;ICON;VERSION;PRODUCT_VERSION;ORIGINAL_FILENAME;COMMENTS" "")
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "duv_windows_resources: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ARG_DESCRIPTION OR NOT ARG_ICON)
        message(FATAL_ERROR "duv_windows_resources(${target}): DESCRIPTION and ICON are required")
    endif()
    if(NOT WIN32)
        return()
    endif()
    if(NOT ARG_VERSION)
        _duv_rc_version(numbers "${PROJECT_VERSION}")
        string(REPLACE "," "." ARG_VERSION "${numbers}")
    endif()
    if(NOT ARG_PRODUCT_VERSION)
        set(ARG_PRODUCT_VERSION "${PROJECT_VERSION}")
    endif()
    if(NOT ARG_ORIGINAL_FILENAME)
        set(ARG_ORIGINAL_FILENAME "${target}${CMAKE_EXECUTABLE_SUFFIX}")
    endif()

    # The icon: one PNG per size, packed by icotool.
    get_filename_component(svg "${ARG_ICON}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_windows")
    set(ico "${dir}/${target}.ico")
    set(render_commands)
    set(pictures)
    foreach(size IN LISTS DUV_PROGRAM_ICON_SIZES)
        set(png "${dir}/${size}.png")
        list(APPEND render_commands
             COMMAND "${DUV_RSVG_CONVERT}" --width=${size} --height=${size} --output=${png} "${svg}")
        # Pictures of 256 pixels go into the .ico as PNG (as Windows expects
        # them), the others as bitmaps, which every reader of icons knows.
        if(size GREATER_EQUAL 256)
            list(APPEND pictures "--raw=${png}")
        else()
            list(APPEND pictures "${png}")
        endif()
    endforeach()
    add_custom_command(
        OUTPUT "${ico}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
        ${render_commands}
        COMMAND "${DUV_ICOTOOL}" --create --output=${ico} ${pictures}
        DEPENDS "${svg}"
        COMMENT "Making the icon of ${target}"
        VERBATIM)

    # The resource script, written at configure time in code page 1252.
    _duv_rc_version(file_numbers "${ARG_VERSION}")
    _duv_rc_version(product_numbers "${ARG_PRODUCT_VERSION}")
    set(values
        "FileDescription=${ARG_DESCRIPTION}"
        "FileVersion=${ARG_VERSION}"
        "InternalName=${target}"
        "OriginalFilename=${ARG_ORIGINAL_FILENAME}"
        "ProductName=Ferramentas DUV"
        "ProductVersion=${ARG_PRODUCT_VERSION}")
    if(ARG_COMMENTS)
        list(APPEND values "Comments=${ARG_COMMENTS}")
    endif()
    set(string_lines "")
    foreach(value IN LISTS values)
        string(FIND "${value}" "=" split)
        string(SUBSTRING "${value}" 0 ${split} key)
        math(EXPR split "${split} + 1")
        string(SUBSTRING "${value}" ${split} -1 text)
        _duv_rc_string(text "${text}")
        string(APPEND string_lines "            VALUE \"${key}\", \"${text}\"\n")
    endforeach()
    string(REPLACE "\\" "\\\\" ico_path "${ico}")
    set(rc "${dir}/${target}.rc")
    file(CONFIGURE OUTPUT "${rc}" CONTENT [=[
// Generated by cmake/WindowsResources.cmake: the icon and the version block
// of @target@ (Portuguese, Brazil; Windows-1252).
#pragma code_page(1252)
#include <winver.h>

// The icon is neutral; the version block is in Portuguese (Brazil).
LANGUAGE 0x00, 0x00
IDI_ICON1 ICON "@ico_path@"

LANGUAGE 0x16, 0x01
VS_VERSION_INFO VERSIONINFO
FILEVERSION @file_numbers@
PRODUCTVERSION @product_numbers@
FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
FILEFLAGS 0
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
FILESUBTYPE VFT2_UNKNOWN
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "041604E4"
        BEGIN
@string_lines@        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x0416, 1252
    END
END
]=] @ONLY)
    target_sources(${target} PRIVATE "${rc}" "${ico}")
    set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${ico}")
endfunction()
