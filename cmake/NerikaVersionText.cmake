# nerika_version_text(OUT VERSION): the version as the about box shows it,
# "Ver " MAJOR "." MINOR PATCH "β": 1.0.2 gives "Ver 1.02β".
function(nerika_version_text out version)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "nerika_version_text: '${version}' is not MAJOR.MINOR.PATCH")
  endif()
  set(${out} "Ver ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}${CMAKE_MATCH_3}β" PARENT_SCOPE)
endfunction()
