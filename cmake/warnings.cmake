# Strict warnings for our own targets; errors when ZEL_WERROR is on (CI).
option(ZEL_WERROR "Treat warnings as errors" OFF)
function(zel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wcast-align
                         -Wunused -Woverloaded-virtual -Wimplicit-fallthrough)
  if(ZEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
