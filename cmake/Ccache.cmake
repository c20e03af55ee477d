# ccache in front of the compiler when it is installed: a rebuild, a second build folder or a fresh
# clone compiles only what changed. A launcher the user chose (CMAKE_CXX_COMPILER_LAUNCHER, on the
# command line or in the environment) is kept; -DVEXA_CCACHE=OFF builds without.
#
# ccache hashes a compiler's command line, and here it holds absolute paths of the source folder
# (every source file and -I): CCACHE_BASEDIR has them rewritten relative to the build folder, so
# a clone in another folder computes the same hashes as long as its build folder sits in the same
# place relative to its sources (the Makefile's build*/ folders do). With -g ccache also hashes
# the working directory, the debug information's DW_AT_comp_dir; CCACHE_NOHASHDIR leaves it out,
# at the cost of a debugger that may show the first clone's folder for objects taken from the
# cache. A file compiled with a precompiled header (cmake/PrecompiledHeaders.cmake) is cached
# only with the sloppiness set below: the header's time stamps and __TIME__ left out of the hash
# (its contents still count), as ccache's manual asks for precompiled headers.
#
# The same holds for every compiler the Makefile builds with: g++, clang++ (the fuzz build) and
# the mingw-w64 cross compiler (the Windows build), which ccache all knows.
option(VEXA_CCACHE "Compile through ccache when it is installed" ON)

if(VEXA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(VEXA_CCACHE_PROGRAM ccache)
  if(VEXA_CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${VEXA_CCACHE_PROGRAM})
  endif()
endif()
