# A precompiled header for the dialog's test program, whose files spend most of their compile
# time in Qt's headers: Qt Test's with the widgets' take about 12 s of CPU for each file at -O2,
# under 4 s precompiled, so the program parses them once instead of once a file. -DVEXA_PCH=OFF
# compiles without, e.g. to check that every file includes what it uses.
#
# GoogleTest's header is not precompiled: it would save about 1 s a file, and with it GCC 12
# reports false -Warray-bounds errors inside std::string in some test files at -O2 that it does
# not report when the same headers are included as usual.
#
# GCC takes a precompiled header only as the first thing a file includes, so a header that must
# come ahead of each file goes at the end of the precompiled header rather than in an -include of
# its own. A precompiled header that cannot be used fails the build (-Winvalid-pch, an error
# here) rather than having everything parsed again unnoticed. ccache caches these files only with
# the sloppiness that cmake/Ccache.cmake sets.
option(VEXA_PCH "Precompile Qt Test's and the widgets' headers for the dialog's test program" ON)

# vexa_precompiled_headers(target AHEAD file HEADERS header...): the <system> HEADERS precompiled
# for TARGET, then FILE (a full path) included ahead of every one of its files; without VEXA_PCH,
# FILE alone, by -include.
function(vexa_precompiled_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "AHEAD" "HEADERS")
  if(VEXA_PCH)
    target_precompile_headers(${target} PRIVATE ${arg_HEADERS} ${arg_AHEAD})
  elseif(arg_AHEAD)
    target_compile_options(${target} PRIVATE "SHELL:-include ${arg_AHEAD}")
  endif()
endfunction()
