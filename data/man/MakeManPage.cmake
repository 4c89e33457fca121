# Writes a man page and its gzip-compressed copy, as Debian installs them.
#   -DPROGRAM=<nerika-cli> -DTITLE=NERIKA-CLI -DNAME_LINE="nerika-cli \- ..." -DVERSION=1.0.2
#       the page is made from `PROGRAM --help`: the help's usage line as the
#       synopsis and the whole help, line for line, as the description;
#   -DSOURCE=<page.1> -DVERSION=...
#       the page is SOURCE with @VERSION@ filled in.
#   -DOUTPUT=<page.1>  the page; OUTPUT.gz beside it.
cmake_minimum_required(VERSION 3.25)

foreach(var OUTPUT VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

# roff text for plain text in lines: backslashes and hyphens escaped, and a
# dot or quote that starts a line kept from being read as a request.
function(roff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" text "${text}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(DEFINED PROGRAM)
  execute_process(COMMAND "${PROGRAM}" --help
                  RESULT_VARIABLE result OUTPUT_VARIABLE help ERROR_VARIABLE error)
  if(NOT result EQUAL 0 OR help STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --help failed (${result}): ${error}")
  endif()
  string(REGEX MATCH "Usage: ([^\n]*)" usage "${help}")
  if(usage STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --help has no Usage: line")
  endif()
  roff_text(synopsis "${CMAKE_MATCH_1}")

  set(page ".\\\" -*- coding: UTF-8 -*-\n")
  get_filename_component(program_name "${PROGRAM}" NAME)
  string(APPEND page ".\\\" Made from `${program_name} --help` at build time: change the help, not this page.\n")
  string(APPEND page ".TH ${TITLE} 1 \"\" \"nerika ${VERSION}\" \"User Commands\"\n")
  string(APPEND page ".SH NAME\n${NAME_LINE}\n")
  string(APPEND page ".SH SYNOPSIS\n${synopsis}\n")
  string(APPEND page ".SH DESCRIPTION\n.nf\n")
  roff_text(help "${help}")
  string(APPEND page "${help}")
  string(APPEND page ".fi\n.SH SEE ALSO\n\\fBnerika\\fR(1)\n")
  file(WRITE "${OUTPUT}" "${page}")
elseif(DEFINED SOURCE)
  configure_file("${SOURCE}" "${OUTPUT}" @ONLY)
else()
  message(FATAL_ERROR "neither PROGRAM nor SOURCE is set")
endif()

# -n: no name or time stamp in the header, so that the same page compresses
# to the same bytes.
execute_process(COMMAND gzip -9 -n -c "${OUTPUT}" OUTPUT_FILE "${OUTPUT}.gz" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip ${OUTPUT} failed (${result})")
endif()
