# Icons are drawn as SVG and reach the programs as PNG files that the build
# renders with rsvg-convert on the build machine. The programs carry no SVG
# support at run time, on Linux and on Windows alike.
find_program(DUV_RSVG_CONVERT rsvg-convert
             DOC "rsvg-convert, which renders the SVG icons to PNG at build time")
if(NOT DUV_RSVG_CONVERT)
    message(FATAL_ERROR
        "rsvg-convert was not found: the build needs it to render the icons (SVG) to PNG. "
        "On Debian/Ubuntu install the package librsvg2-bin.")
endif()

# The sizes each program's own icon is rendered at: the window icon (every
# platform) and the Windows .ico (cmake/WindowsResources.cmake).
set(DUV_PROGRAM_ICON_SIZES 16 24 32 48 256)

# duv_add_icons(target PREFIX prefix SIZES size... FILES file.svg...)
#
# Renders every SVG file at every size (square, in pixels) and compiles the
# PNG files into target as Qt resources named
#   :<prefix>/<file's path without .svg>/<size>.png
# where the path is taken relative to the current source folder (only the
# file's name for a file outside it). icons/open.svg with PREFIX /viewer and
# SIZES 16 24 gives :/viewer/icons/open/16.png and :/viewer/icons/open/24.png;
# the folder of an icon lists its sizes.
function(duv_add_icons target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "PREFIX" "SIZES;FILES")
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "duv_add_icons: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ARG_PREFIX OR NOT ARG_SIZES OR NOT ARG_FILES)
        message(FATAL_ERROR "duv_add_icons(${target}): PREFIX, SIZES and FILES are required")
    endif()
    foreach(size IN LISTS ARG_SIZES)
        if(NOT size MATCHES "^[1-9][0-9]*$")
            message(FATAL_ERROR "duv_add_icons(${target}): size '${size}' is not a number of pixels")
        endif()
    endforeach()

    set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_icons")
    set(rendered)
    foreach(file IN LISTS ARG_FILES)
        get_filename_component(source "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        if(NOT source MATCHES "\\.svg$")
            message(FATAL_ERROR "duv_add_icons(${target}): ${file} is not an SVG file")
        endif()
        file(RELATIVE_PATH name "${CMAKE_CURRENT_SOURCE_DIR}" "${source}")
        if(name MATCHES "^\\.\\./" OR IS_ABSOLUTE "${name}")
            get_filename_component(name "${source}" NAME)
        endif()
        string(REGEX REPLACE "\\.svg$" "" name "${name}")
        foreach(size IN LISTS ARG_SIZES)
            set(png "${base}/${name}/${size}.png")
            add_custom_command(
                OUTPUT "${png}"
                COMMAND "${CMAKE_COMMAND}" -E make_directory "${base}/${name}"
                COMMAND "${DUV_RSVG_CONVERT}" --width=${size} --height=${size}
                        --output=${png} "${source}"
                DEPENDS "${source}"
                COMMENT "Rendering ${name}.svg at ${size} px"
                VERBATIM)
            list(APPEND rendered "${png}")
        endforeach()
    endforeach()

    qt_add_resources(${target} "${target}_icons"
        PREFIX "${ARG_PREFIX}"
        BASE "${base}"
        FILES ${rendered})
endfunction()
