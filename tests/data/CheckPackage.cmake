# The Debian package, made by cpack from the build's own install rules.
#   -DMODE=build    makes WORK_DIR/nerika_<VERSION>_<arch>.deb with
#                   `cpack -G DEB` and checks its files, its control fields,
#                   what its nerika-cli and man page say (unpacked with
#                   dpkg -x), and that apt could install it on this machine
#                   (apt-get --simulate: nothing is installed).
#   -DMODE=install  (root only) installs that package with dpkg into a
#                   scratch root under WORK_DIR, runs nerika-cli from there,
#                   and removes it again. The machine's own package database
#                   is never touched, so suites running side by side cannot
#                   disturb each other or leave the package installed.
# Other settings: BUILD_DIR (the build folder), WORK_DIR (scratch), VERSION,
# PROGRAM (the build's nerika-cli, to compare the packaged one with).
cmake_minimum_required(VERSION 3.25)

foreach(var MODE BUILD_DIR WORK_DIR VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()
macro(report_failures what)
  if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${what}:\n${failures}")
  endif()
endmacro()

# Runs a command; stops the test with its output when it fails.
function(run out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed (${result}):\n${output}${error}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

run(arch dpkg --print-architecture)
string(STRIP "${arch}" arch)
set(package "${WORK_DIR}/nerika_${VERSION}_${arch}.deb")

if(MODE STREQUAL "build")
  file(REMOVE_RECURSE "${WORK_DIR}")
  run(output cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}")
  if(NOT EXISTS "${package}")
    file(GLOB made "${WORK_DIR}/*.deb")
    message(FATAL_ERROR "cpack made no ${package} (but: ${made})\n${output}")
  endif()

  # Its files: "<mode> <owner> <size> <date> <time> ./path" a line.
  run(listing dpkg-deb -c "${package}")
  set(wanted
    "-rwxr-xr-x ./usr/bin/nerika"
    "-rwxr-xr-x ./usr/bin/nerika-cli"
    "-rw-r--r-- ./usr/share/applications/nerika.desktop"
    "-rw-r--r-- ./usr/share/icons/hicolor/32x32/apps/nerika.png"
    "-rw-r--r-- ./usr/share/man/man1/nerika-cli.1.gz"
    "-rw-r--r-- ./usr/share/man/man1/nerika.1.gz")
  string(REPLACE "\n" ";" lines "${listing}")
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([-dlrwxs]+) ([^ ]+) +[0-9]+ [^ ]+ [^ ]+ (\\./[^ ]*)$")
      set(mode "${CMAKE_MATCH_1}")
      set(owner "${CMAKE_MATCH_2}")
      set(path "${CMAKE_MATCH_3}")
      if(NOT path MATCHES "^\\./(usr/(.*)?)?$")
        fail("${path} lies outside /usr")
      endif()
      if(NOT owner STREQUAL "root/root")
        fail("${path} belongs to ${owner}, not root/root")
      endif()
      list(APPEND found "${mode} ${path}")
    elseif(NOT line STREQUAL "")
      fail("unexpected line in dpkg-deb -c: ${line}")
    endif()
  endforeach()
  foreach(entry IN LISTS wanted)
    if(NOT entry IN_LIST found)
      fail("the package lacks ${entry}")
    endif()
  endforeach()

  # Its control file.
  foreach(field Package Version Architecture Section Maintainer Description Depends)
    run(value dpkg-deb -f "${package}" ${field})
    string(STRIP "${value}" ${field})
  endforeach()
  if(NOT Package STREQUAL "nerika")
    fail("Package is '${Package}', not nerika")
  endif()
  if(NOT Version STREQUAL VERSION)
    fail("Version is '${Version}', not ${VERSION}")
  endif()
  if(NOT Architecture STREQUAL arch)
    fail("Architecture is '${Architecture}', not ${arch}")
  endif()
  foreach(field Section Maintainer Description)
    if(${field} STREQUAL "")
      fail("the ${field} field is empty")
    endif()
  endforeach()
  # The libraries the programs link, as dpkg-shlibdeps finds them, and the
  # platform plugins without which the window cannot open.
  string(REGEX REPLACE " *\\([^)]*\\)" "" depended "${Depends}")
  string(REGEX REPLACE " *[,|] *" ";" depended "${depended}")
  foreach(dependency libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins)
    if(NOT dependency IN_LIST depended)
      fail("Depends does not name ${dependency}: '${Depends}'")
    endif()
  endforeach()

  # What the unpacked programs and man pages say.
  set(unpacked "${WORK_DIR}/unpacked")
  run(output dpkg -x "${package}" "${unpacked}")
  run(packaged_help "${unpacked}/usr/bin/nerika-cli" --help)
  if(DEFINED PROGRAM)
    run(built_help "${PROGRAM}" --help)
    if(NOT packaged_help STREQUAL built_help)
      fail("the packaged nerika-cli --help differs from the build's")
    endif()
  endif()
  if(NOT packaged_help MATCHES "Usage: nerika-cli")
    fail("the packaged nerika-cli --help has no usage line:\n${packaged_help}")
  endif()

  # The man page of nerika-cli shows every line of its --help.
  set(ENV{LC_ALL} C.UTF-8)
  set(ENV{MANWIDTH} 200)
  foreach(page nerika-cli nerika)
    execute_process(COMMAND man --warnings -l "${unpacked}/usr/share/man/man1/${page}.1.gz"
                    RESULT_VARIABLE result OUTPUT_VARIABLE rendered_${page} ERROR_VARIABLE warnings)
    if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
      fail("man -l ${page}.1.gz (${result}): ${warnings}")
    endif()
    if(NOT rendered_${page} MATCHES "${page} - ")
      fail("${page}.1 has no NAME line '${page} - ...'")
    endif()
  endforeach()
  string(REPLACE ";" "\\;" help_text "${packaged_help}")
  string(REPLACE "\n" ";" help_lines "${help_text}")
  foreach(line IN LISTS help_lines)
    string(STRIP "${line}" line)
    if(NOT line STREQUAL "")
      string(FIND "${rendered_nerika-cli}" "${line}" at)
      if(at EQUAL -1)
        fail("nerika-cli.1 lacks the help's line '${line}'")
      endif()
    endif()
  endforeach()

  # apt resolves its dependencies on this machine (a simulation, as any user;
  # --reinstall so that a nerika the machine already has is simulated too).
  execute_process(COMMAND apt-get install --simulate --reinstall --no-install-recommends "${package}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT result EQUAL 0 OR NOT output MATCHES "Inst nerika (\\[[^]]*\\] )?\\(${VERSION} ")
    fail("apt-get install --simulate ${package} (${result}):\n${output}${error}")
  endif()

  report_failures("The Debian package is wrong")

elseif(MODE STREQUAL "install")
  run(user id -u)
  string(STRIP "${user}" user)
  if(NOT user STREQUAL "0")
    message("skipped: installing the package needs root")
    return()
  endif()
  if(NOT EXISTS "${package}")
    message(FATAL_ERROR "no ${package}: the deb_package test makes it")
  endif()

  set(root "${WORK_DIR}/root")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}/var/lib/dpkg/info" "${root}/var/lib/dpkg/updates")
  file(TOUCH "${root}/var/lib/dpkg/status")
  # The scratch root holds no other package, so the dependencies are the
  # machine's own libraries (checked by apt in MODE=build).
  set(dpkg dpkg "--root=${root}" --force-depends)

  run(output ${dpkg} --install "${package}")
  run(status ${dpkg} --status nerika)
  if(NOT status MATCHES "Status: install ok installed")
    fail("dpkg does not call nerika installed:\n${status}")
  endif()
  run(files ${dpkg} --listfiles nerika)
  foreach(path /usr/bin/nerika /usr/bin/nerika-cli /usr/share/man/man1/nerika-cli.1.gz)
    if(NOT files MATCHES "(^|\n)${path}(\n|$)")
      fail("dpkg --listfiles nerika lacks ${path}")
    endif()
  endforeach()
  execute_process(COMMAND "${root}/usr/bin/nerika-cli" --help
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT result EQUAL 0 OR NOT output MATCHES "Usage: nerika-cli")
    fail("the installed nerika-cli --help (${result}): ${output}${error}")
  endif()

  run(output ${dpkg} --remove nerika)
  foreach(path usr/bin/nerika usr/bin/nerika-cli usr/share/applications/nerika.desktop)
    if(EXISTS "${root}/${path}")
      fail("/${path} is left after dpkg --remove")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${root}")
  report_failures("Installing the Debian package went wrong")
else()
  message(FATAL_ERROR "MODE is '${MODE}', not build or install")
endif()
