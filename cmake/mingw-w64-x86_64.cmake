# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread
# model: g++-mingw-w64-x86-64-posix). Only the Qt-free core and nerika-cli
# build this way; there is no Qt for Windows on a Linux host.
#
#   cmake --preset windows-cross && cmake --build --preset windows-cross

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NERIKA_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${NERIKA_MINGW_TRIPLET}-gcc-posix ${NERIKA_MINGW_TRIPLET}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${NERIKA_MINGW_TRIPLET}-g++-posix ${NERIKA_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${NERIKA_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW sysroot only, never from the
# host's /usr/include or /usr/lib; build tools come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${NERIKA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry their runtime (libgcc, libstdc++, winpthread) inside, so
# that a bare .exe runs without MinGW's DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CLI11 is header-only and installed for the host alone. Its package file here
# offers just its headers, without putting the host's /usr/include on the
# include path (the host's C library headers would shadow MinGW's).
if(NOT DEFINED CLI11_DIR)
  set(CLI11_DIR ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64/CLI11 CACHE PATH "CLI11's package folder for the cross build")
endif()
