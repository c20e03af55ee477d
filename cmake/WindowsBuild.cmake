# The Windows build (mingw-w64, cmake/mingw-w64-x86_64.cmake): static programs that need no DLL
# beside them but Windows' own, and the header-only libraries and GoogleTest taken from the
# build machine's packages, since the cross compiler's tree has none of them.

# Vista's API level is the oldest that has WSAPoll, WSARecvMsg's IP_PKTINFO and
# GetAdaptersAddresses with prefixes; Windows 7 SP1 (sockets that children do not inherit) is the
# oldest these programs are meant for.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)
# libgcc, libstdc++ and winpthread linked in: the .exe runs on a bare Windows.
add_link_options(-static -static-libgcc -static-libstdc++)

# CLI11 and nlohmann-json are header-only: their headers alone, linked into a folder of their
# own, so the host's other headers (the C library's) never reach the cross compiler.
set(VEXA_HOST_INCLUDE "/usr/include" CACHE PATH "Where the host's CLI/ and nlohmann/ headers are")
set(VEXA_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest's sources (googletest)")
set(host_headers ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
foreach(folder CLI nlohmann)
  if(NOT EXISTS ${VEXA_HOST_INCLUDE}/${folder})
    message(FATAL_ERROR "${VEXA_HOST_INCLUDE}/${folder} is missing: run scripts/install-deps.sh")
  endif()
  if(NOT EXISTS ${host_headers}/${folder})
    file(CREATE_LINK ${VEXA_HOST_INCLUDE}/${folder} ${host_headers}/${folder} SYMBOLIC)
  endif()
endforeach()

# Package configurations that find_package() takes as CLI11's and nlohmann_json's.
set(package_dir ${PROJECT_BINARY_DIR}/windows-packages)
file(WRITE ${package_dir}/CLI11Config.cmake
  "if(NOT TARGET CLI11::CLI11)\n"
  "  add_library(CLI11::CLI11 INTERFACE IMPORTED)\n"
  "  target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${host_headers})\n"
  "endif()\n")
file(WRITE ${package_dir}/nlohmann_jsonConfig.cmake
  "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
  "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
  "  target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${host_headers})\n"
  "endif()\n")
file(WRITE ${package_dir}/nlohmann_jsonConfigVersion.cmake
  "set(PACKAGE_VERSION 3)\n"
  "set(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
set(CLI11_DIR ${package_dir} CACHE PATH "" FORCE)
set(nlohmann_json_DIR ${package_dir} CACHE PATH "" FORCE)

# GoogleTest built for Windows from its sources, under the names its package gives.
if(NOT VEXA_FUZZ)
  if(NOT EXISTS ${VEXA_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "${VEXA_GOOGLETEST_SOURCE} is missing: run scripts/install-deps.sh")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${VEXA_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(library gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
endif()
