# The about box's version text follows the project's version (run with
# -DMODULE=<cmake/NerikaVersionText.cmake>); the about box's test reads the
# text that the build gave it.
include(${MODULE})

function(expect_text version expected)
  nerika_version_text(text ${version})
  if(NOT text STREQUAL expected)
    message(FATAL_ERROR "${version} gave '${text}', not '${expected}'")
  endif()
endfunction()

expect_text(1.0.2 "Ver 1.02β")
expect_text(2.3.4 "Ver 2.34β")
expect_text(1.10.0 "Ver 1.100β")
