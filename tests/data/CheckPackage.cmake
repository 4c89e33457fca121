# The two Debian packages, made from a fresh release build of the sources.
#   -DMODE=build    configures and builds SOURCE_DIR with the release preset's
#                   settings (no tests, no benchmarks) into WORK_DIR/build,
#                   makes nerika_<VERSION>_<arch>.deb and
#                   nerika-cli_<VERSION>_<arch>.deb with `cpack -G DEB`, and
#                   checks their files and control fields, lintian's verdict
#                   (no error, no warning), the desktop entry and the AppStream
#                   metadata as their validators see them, that each shell
#                   loads its completion, that the man pages render under
#                   LANG=C without a warning, and that apt could install both
#                   on this machine (apt-get --simulate: nothing is installed).
#   -DMODE=install  (root only) installs both with dpkg into a scratch root
#                   under WORK_DIR, runs nerika-cli from there, and removes
#                   them again. The machine's own package database is never
#                   touched, so suites running side by side cannot disturb
#                   each other or leave a package installed.
# Other settings: SOURCE_DIR, WORK_DIR (scratch), VERSION, JOBS (build jobs).
cmake_minimum_required(VERSION 3.25)

foreach(var MODE SOURCE_DIR WORK_DIR VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
if(NOT DEFINED JOBS)
  set(JOBS 4)
endif()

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

# Runs a check: a failure, with what it said, when it exits with an error or
# writes anything at all to standard error.
function(check what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT result EQUAL 0 OR NOT error STREQUAL "")
    set(failures "${failures}  ${what} (${result}): ${output}${error}\n" PARENT_SCOPE)
  endif()
endfunction()

run(arch dpkg --print-architecture)
string(STRIP "${arch}" arch)
set(packages nerika nerika-cli)
foreach(name IN LISTS packages)
  set(deb_${name} "${WORK_DIR}/${name}_${VERSION}_${arch}.deb")
endforeach()

if(MODE STREQUAL "build")
  file(REMOVE_RECURSE "${WORK_DIR}")
  set(build "${WORK_DIR}/build")
  run(output ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${build}" -G Ninja -DCMAKE_BUILD_TYPE=Release
      -DBUILD_TESTING=OFF -DNERIKA_BUILD_BENCHMARKS=OFF)
  run(output ${CMAKE_COMMAND} --build "${build}" --parallel ${JOBS})
  run(output cpack -G DEB --config "${build}/CPackConfig.cmake" -B "${WORK_DIR}")
  foreach(name IN LISTS packages)
    if(NOT EXISTS "${deb_${name}}")
      file(GLOB made "${WORK_DIR}/*.deb")
      message(FATAL_ERROR "cpack made no ${deb_${name}} (but: ${made})\n${output}")
    endif()
  endforeach()

  # Their files: "<mode> <owner> <size> <date> <time> ./path" a line.
  set(wanted_nerika-cli
    "-rwxr-xr-x ./usr/bin/nerika-cli"
    "-rw-r--r-- ./usr/share/man/man1/nerika-cli.1.gz"
    "-rw-r--r-- ./usr/share/man/ja/man1/nerika-cli.1.gz"
    "-rw-r--r-- ./usr/share/bash-completion/completions/nerika-cli"
    "-rw-r--r-- ./usr/share/zsh/vendor-completions/_nerika-cli"
    "-rw-r--r-- ./usr/share/fish/vendor_completions.d/nerika-cli.fish"
    "-rw-r--r-- ./usr/share/doc/nerika-cli/copyright"
    "-rw-r--r-- ./usr/share/doc/nerika-cli/changelog.gz")
  set(wanted_nerika
    "-rwxr-xr-x ./usr/bin/nerika"
    "-rw-r--r-- ./usr/share/applications/nerika.desktop"
    "-rw-r--r-- ./usr/share/metainfo/org.example.nerika.metainfo.xml"
    "-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/nerika.svg"
    "-rw-r--r-- ./usr/share/man/man1/nerika.1.gz"
    "-rw-r--r-- ./usr/share/doc/nerika/copyright"
    "-rw-r--r-- ./usr/share/doc/nerika/changelog.gz")
  foreach(size 48 64 128 256)
    list(APPEND wanted_nerika "-rw-r--r-- ./usr/share/icons/hicolor/${size}x${size}/apps/nerika.png")
  endforeach()
  foreach(name IN LISTS packages)
    run(listing dpkg-deb -c "${deb_${name}}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(found "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([-dlrwxs]+) ([^ ]+) +[0-9]+ [^ ]+ [^ ]+ (\\./[^ ]*)$")
        set(mode "${CMAKE_MATCH_1}")
        set(owner "${CMAKE_MATCH_2}")
        set(path "${CMAKE_MATCH_3}")
        if(NOT path MATCHES "^\\./(usr/(.*)?)?$")
          fail("${name}: ${path} lies outside /usr")
        endif()
        if(NOT owner STREQUAL "root/root")
          fail("${name}: ${path} belongs to ${owner}, not root/root")
        endif()
        list(APPEND found "${mode} ${path}")
      elseif(NOT line STREQUAL "")
        fail("${name}: unexpected line in dpkg-deb -c: ${line}")
      endif()
    endforeach()
    foreach(entry IN LISTS wanted_${name})
      if(NOT entry IN_LIST found)
        fail("${name} lacks ${entry}")
      endif()
    endforeach()

    # Its control file.
    foreach(field Package Version Architecture Section Maintainer Description Depends)
      run(value dpkg-deb -f "${deb_${name}}" ${field})
      string(STRIP "${value}" ${field})
    endforeach()
    if(NOT Package STREQUAL name OR NOT Version STREQUAL VERSION OR NOT Architecture STREQUAL arch)
      fail("${name}: Package, Version, Architecture are '${Package}', '${Version}', '${Architecture}'")
    endif()
    foreach(field Section Maintainer Description)
      if(${field} STREQUAL "")
        fail("${name}: the ${field} field is empty")
      endif()
    endforeach()
    string(REGEX REPLACE " *\\([^)]*\\)" "" depended "${Depends}")
    string(REGEX REPLACE " *[,|] *" ";" depends_${name} "${depended}")
    set(full_depends_${name} "${Depends}")
  endforeach()
  # The window depends on the command line of its own version, on the Qt
  # libraries it links and on the platform plugins without which it cannot
  # open; the command line on nothing of Qt.
  foreach(dependency libc6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins nerika-cli)
    if(NOT dependency IN_LIST depends_nerika)
      fail("nerika's Depends does not name ${dependency}: '${full_depends_nerika}'")
    endif()
  endforeach()
  if(NOT full_depends_nerika MATCHES "nerika-cli \\(= ${VERSION}\\)")
    fail("nerika does not depend on nerika-cli (= ${VERSION}): '${full_depends_nerika}'")
  endif()
  if(NOT "libc6" IN_LIST depends_nerika-cli OR full_depends_nerika-cli MATCHES "qt")
    fail("nerika-cli's Depends: '${full_depends_nerika-cli}'")
  endif()

  # lintian: no error and no warning on either package.
  find_program(LINTIAN lintian)
  if(NOT LINTIAN)
    fail("lintian is not installed (bash scripts/install-deps.sh installs it)")
  else()
    execute_process(COMMAND ${LINTIAN} --tag-display-limit 0 ${deb_nerika} ${deb_nerika-cli}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
    if(NOT result EQUAL 0 OR output MATCHES "(^|\n)[EW]: ")
      fail("lintian (${result}):\n${output}${error}")
    endif()
  endif()

  # What the unpacked packages give the desktop, the shells and man.
  set(unpacked "${WORK_DIR}/unpacked")
  foreach(name IN LISTS packages)
    run(output dpkg -x "${deb_${name}}" "${unpacked}")
  endforeach()
  set(share "${unpacked}/usr/share")
  check("desktop-file-validate" desktop-file-validate "${share}/applications/nerika.desktop")
  file(STRINGS "${share}/applications/nerika.desktop" entry ENCODING UTF-8)
  foreach(line "Exec=nerika %F" "MimeType=inode/directory;")
    if(NOT line IN_LIST entry)
      fail("the desktop entry lacks the line '${line}'")
    endif()
  endforeach()
  check("appstreamcli validate" appstreamcli validate --no-net --pedantic
        "${share}/metainfo/org.example.nerika.metainfo.xml")

  run(packaged_help "${unpacked}/usr/bin/nerika-cli" --help)
  if(NOT packaged_help MATCHES "Usage: nerika-cli")
    fail("the packaged nerika-cli --help has no usage line:\n${packaged_help}")
  endif()

  # Each shell finds the completion where the package put it.
  execute_process(COMMAND bash -c "source /usr/share/bash-completion/bash_completion && source \"$0\" && complete -p nerika-cli"
                          "${share}/bash-completion/completions/nerika-cli"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT result EQUAL 0 OR NOT output MATCHES "-F _nerika_cli nerika-cli")
    fail("bash does not complete nerika-cli (${result}): ${output}${error}")
  endif()
  execute_process(COMMAND zsh -fc "fpath=(\"$1\" $fpath); autoload -U compinit; compinit -u -D; print -r -- $_comps[nerika-cli]; autoload -Uz +X _nerika-cli"
                          zsh "${share}/zsh/vendor-completions"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT result EQUAL 0 OR NOT output MATCHES "_nerika-cli")
    fail("zsh does not complete nerika-cli (${result}): ${output}${error}")
  endif()
  execute_process(COMMAND fish --no-config -c "source $argv[1]; complete -C 'nerika-cli '; complete -C 'nerika-cli change --'"
                          "${share}/fish/vendor_completions.d/nerika-cli.fish"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  foreach(word list show change undo --set --clear --dry-run)
    if(NOT output MATCHES "(^|\n)${word}\t")
      fail("fish does not complete '${word}' (${result}): ${output}${error}")
    endif()
  endforeach()

  # The man pages render under LANG=C without a warning, the Japanese one
  # under a UTF-8 locale; each has the sections a reader looks for.
  set(ENV{MANWIDTH} 80)
  foreach(page man1/nerika.1 man1/nerika-cli.1 ja/man1/nerika-cli.1)
    if(page MATCHES "^ja/")
      set(ENV{LANG} C.UTF-8)
    else()
      set(ENV{LANG} C)
    endif()
    set(ENV{LC_ALL} $ENV{LANG})
    execute_process(COMMAND man --warnings -l "${share}/man/${page}.gz"
                    RESULT_VARIABLE result OUTPUT_VARIABLE rendered ERROR_VARIABLE warnings)
    if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
      fail("man --warnings -l ${page}.gz under LANG=$ENV{LANG} (${result}): ${warnings}")
    endif()
    if(page STREQUAL "man1/nerika-cli.1")
      foreach(section NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES "SEE ALSO")
        if(NOT rendered MATCHES "\n${section}\n")
          fail("nerika-cli(1) has no ${section} section")
        endif()
      endforeach()
    endif()
  endforeach()
  unset(ENV{LC_ALL})

  # apt resolves their dependencies on this machine (a simulation, as any
  # user; --reinstall so that packages the machine already has count too).
  execute_process(COMMAND apt-get install --simulate --reinstall --no-install-recommends
                          "${deb_nerika}" "${deb_nerika-cli}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT result EQUAL 0 OR NOT output MATCHES "Inst nerika (\\[[^]]*\\] )?\\(${VERSION} "
     OR NOT output MATCHES "Inst nerika-cli (\\[[^]]*\\] )?\\(${VERSION} ")
    fail("apt-get install --simulate (${result}):\n${output}${error}")
  endif()

  report_failures("The Debian packages are wrong")

elseif(MODE STREQUAL "install")
  run(user id -u)
  string(STRIP "${user}" user)
  if(NOT user STREQUAL "0")
    message("skipped: installing the packages needs root")
    return()
  endif()
  foreach(name IN LISTS packages)
    if(NOT EXISTS "${deb_${name}}")
      message(FATAL_ERROR "no ${deb_${name}}: the deb_package test makes it")
    endif()
  endforeach()

  set(root "${WORK_DIR}/root")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}/var/lib/dpkg/info" "${root}/var/lib/dpkg/updates")
  file(TOUCH "${root}/var/lib/dpkg/status")
  # The scratch root holds no other package, so the other dependencies are
  # the machine's own libraries (checked by apt in MODE=build).
  set(dpkg dpkg "--root=${root}" --force-depends)

  run(output ${dpkg} --install "${deb_nerika-cli}" "${deb_nerika}")
  foreach(name IN LISTS packages)
    run(status ${dpkg} --status ${name})
    if(NOT status MATCHES "Status: install ok installed")
      fail("dpkg does not call ${name} installed:\n${status}")
    endif()
  endforeach()
  run(files ${dpkg} --listfiles nerika-cli)
  foreach(path /usr/bin/nerika-cli /usr/share/man/man1/nerika-cli.1.gz /usr/share/bash-completion/completions/nerika-cli)
    if(NOT files MATCHES "(^|\n)${path}(\n|$)")
      fail("dpkg --listfiles nerika-cli lacks ${path}")
    endif()
  endforeach()
  execute_process(COMMAND "${root}/usr/bin/nerika-cli" --version
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT result EQUAL 0 OR NOT output MATCHES "^nerika-cli ${VERSION}\n")
    fail("the installed nerika-cli --version (${result}): ${output}${error}")
  endif()

  run(output ${dpkg} --remove nerika nerika-cli)
  foreach(path usr/bin/nerika usr/bin/nerika-cli usr/share/applications/nerika.desktop usr/share/doc/nerika-cli/copyright)
    if(EXISTS "${root}/${path}")
      fail("/${path} is left after dpkg --remove")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${root}")
  report_failures("Installing the Debian packages went wrong")
else()
  message(FATAL_ERROR "MODE is '${MODE}', not build or install")
endif()
