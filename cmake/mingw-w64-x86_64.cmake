# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which
# std::thread needs). `make windows` passes this file as CMAKE_TOOLCHAIN_FILE; when Wine is
# installed, CTest runs the Windows test programs through it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VEXA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VEXA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEXA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VEXA_MINGW_PREFIX}-windres)

# Libraries and headers come from the cross compiler's own tree only, never from the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${VEXA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's wine64 loader runs 64-bit programs without the 32-bit half being installed.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(VEXA_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
  if(NOT VEXA_WINE64)
    find_program(VEXA_WINE64 NAMES wine64 wine)
  endif()
  if(VEXA_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VEXA_WINE64})
  endif()
endif()
