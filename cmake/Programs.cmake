# The suite's programs, stated here once: the install rules, the packages
# and the scripts read them from here.
#
# DUV_WINDOW_PROGRAMS: the four programs with a window, each with a desktop
# entry (Linux) and a Start menu shortcut (Windows) under its title,
# DUV_TITLE_<program>. DUV_PROGRAMS: those and duvtool.
#
# The build writes the list for the scripts into build/programs.txt, one
# program a line, three fields apart by a tab: the name, the executable in
# the build, and the title (none for duvtool):
#   while IFS=$'\t' read -r name executable title; do ...; done < build/programs.txt
set(DUV_WINDOW_PROGRAMS DUV_Inventario DUVViewer RecuperaTabelas CRLF)
set(DUV_PROGRAMS ${DUV_WINDOW_PROGRAMS} duvtool)

set(DUV_TITLE_DUV_Inventario "Inventário DUV")
set(DUV_TITLE_DUVViewer "Visualizador DUV")
set(DUV_TITLE_RecuperaTabelas "Reparador de tabelas DUV")
set(DUV_TITLE_CRLF "Corrige CRLF")

# Called once every program's target exists.
function(duv_write_program_list)
    set(lines)
    foreach(program IN LISTS DUV_PROGRAMS)
        string(APPEND lines "${program}\t$<TARGET_FILE:${program}>\t${DUV_TITLE_${program}}\n")
    endforeach()
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/programs.txt CONTENT "${lines}")
endfunction()
