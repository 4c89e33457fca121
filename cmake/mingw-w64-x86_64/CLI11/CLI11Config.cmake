# CLI11 for the MinGW cross build: the host's header-only CLI11, seen through
# a folder that holds nothing but a link to its CLI/ headers.
if(TARGET CLI11::CLI11)
  return()
endif()

find_path(NERIKA_HOST_CLI11_INCLUDE_DIR CLI/CLI.hpp
          PATHS /usr/include /usr/local/include
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT NERIKA_HOST_CLI11_INCLUDE_DIR)
  set(CLI11_FOUND FALSE)
  set(CLI11_NOT_FOUND_MESSAGE "CLI11's headers (libcli11-dev) were not found on the host")
  return()
endif()

set(_nerika_cli11_view ${CMAKE_BINARY_DIR}/cli11-headers)
if(NOT EXISTS ${_nerika_cli11_view}/CLI/CLI.hpp)
  file(MAKE_DIRECTORY ${_nerika_cli11_view})
  file(CREATE_LINK ${NERIKA_HOST_CLI11_INCLUDE_DIR}/CLI ${_nerika_cli11_view}/CLI SYMBOLIC)
endif()

add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_nerika_cli11_view})
unset(_nerika_cli11_view)
set(CLI11_FOUND TRUE)
