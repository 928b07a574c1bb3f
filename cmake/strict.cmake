# The warnings for the project's own code, the same for every folder (the
# engine, the game, the renderers, the patch library, the tests and the host
# tools, also when a tool is built alone). Warnings stop the build only where
# asked (BRAMVEL_WERROR, on in the configurations CI builds): a newer
# compiler's new warning does not stop a user's build.
include_guard(GLOBAL)

option(BRAMVEL_WERROR "Treat warnings as errors" OFF)

function(bv_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wformat=2)
  if(BRAMVEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
