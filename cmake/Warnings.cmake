# The project's warnings, on every target of the project.
#
# They are errors only where asked for: the Makefile's builds (and so CI) configure with
# -DVEXA_WERROR=ON, so a change that brings a warning fails there. Off by default, so a build
# of a release from source, say a distribution's with a newer compiler that warns about
# something new, still builds. It sets CMake's COMPILE_WARNING_AS_ERROR, which
# `cmake --compile-no-warning-as-error` also overrides.
option(VEXA_WERROR "Treat the compiler's warnings as errors" OFF)

function(vexa_warnings target)
  # C++ only: a target may also hold a Windows resource script, which windres compiles.
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast
    -Wnon-virtual-dtor -Wconversion -Wsign-conversion>)
  if(VEXA_WERROR)
    set_property(TARGET ${target} PROPERTY COMPILE_WARNING_AS_ERROR ON)
  endif()
endfunction()
