# Configures and builds the windows-cross preset into BINARY_DIR, with
# warnings as errors, and checks that nerika-cli.exe came out standalone (no
# MinGW runtime DLL among its imports). Run as a test:
#
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... [-DOBJDUMP=...] [-DJOBS=N]
#         -P cmake/CheckWindowsCrossBuild.cmake

foreach(required SOURCE_DIR BINARY_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} is not set")
  endif()
endforeach()
if(NOT DEFINED JOBS)
  set(JOBS 4)
endif()

function(run_step what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The Windows cross build failed to ${what} (${result})")
  endif()
endfunction()

run_step(configure ${CMAKE_COMMAND} --preset windows-cross -B ${BINARY_DIR} -DNERIKA_WERROR=ON)
run_step(build ${CMAKE_COMMAND} --build ${BINARY_DIR} --parallel ${JOBS})

set(program ${BINARY_DIR}/src/cli/nerika-cli.exe)
if(NOT EXISTS ${program})
  message(FATAL_ERROR "The Windows cross build made no ${program}")
endif()

if(OBJDUMP)
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${program}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
  foreach(import IN LISTS imports)
    if(import MATCHES "libstdc\\+\\+|libgcc|libwinpthread")
      message(FATAL_ERROR "nerika-cli.exe needs a MinGW runtime DLL beside it: ${import}")
    endif()
  endforeach()
  message(STATUS "nerika-cli.exe imports: ${imports}")
endif()
