# Writes a file with @VERSION@ filled in and its gzip-compressed copy beside
# it, as Debian installs man pages and changelogs:
#   cmake -DSOURCE=<page.1> -DVERSION=1.0.2 -DOUTPUT=<page.1> -P MakeManPage.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE OUTPUT VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

configure_file("${SOURCE}" "${OUTPUT}" @ONLY)
# -n: no name or time stamp in the header, so that the same text compresses
# to the same bytes.
execute_process(COMMAND gzip -9 -n -c "${OUTPUT}" OUTPUT_FILE "${OUTPUT}.gz" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip ${OUTPUT} failed (${result})")
endif()
