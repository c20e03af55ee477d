# Warnings are errors on every target of the project.
function(vexa_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wnon-virtual-dtor
    -Wconversion -Wsign-conversion -Werror)
endfunction()
