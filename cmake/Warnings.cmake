# Warnings for every target of the project (not for Qt's own headers, which
# are included as system headers by the imported targets).
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-Wall -Wextra -Wpedantic)
    if(DUV_WERROR)
        add_compile_options(-Werror)
    endif()
elseif(MSVC)
    add_compile_options(/W4 /utf-8)
    if(DUV_WERROR)
        add_compile_options(/WX)
    endif()
endif()
