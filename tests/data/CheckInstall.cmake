# Installs the build into a fresh prefix and checks that a freedesktop desktop
# finds the program through it: the entry's Exec names an installed program,
# its Icon names the installed 32 x 32 PNG (and the larger ones and the SVG are
# there), and the entry passes the validator; that man finds the programs'
# pages (MANDIR/man1/<program>.1.gz); and that the metadata and the shell
# completions lie where their readers look.
cmake_minimum_required(VERSION 3.25)

foreach(var BUILD_DIR PREFIX BINDIR DATADIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()

foreach(program nerika nerika-cli)
  if(NOT EXISTS "${PREFIX}/${BINDIR}/${program}")
    fail("${BINDIR}/${program} is not installed")
  endif()
  if(DEFINED MANDIR AND NOT EXISTS "${PREFIX}/${MANDIR}/man1/${program}.1.gz")
    fail("${MANDIR}/man1/${program}.1.gz is not installed")
  endif()
endforeach()

# Where the desktop, the software centre and the shells look.
foreach(path
    icons/hicolor/48x48/apps/nerika.png icons/hicolor/64x64/apps/nerika.png
    icons/hicolor/128x128/apps/nerika.png icons/hicolor/256x256/apps/nerika.png
    icons/hicolor/scalable/apps/nerika.svg metainfo/org.example.nerika.metainfo.xml
    bash-completion/completions/nerika-cli zsh/vendor-completions/_nerika-cli
    fish/vendor_completions.d/nerika-cli.fish)
  if(NOT EXISTS "${PREFIX}/${DATADIR}/${path}")
    fail("${DATADIR}/${path} is not installed")
  endif()
endforeach()

set(entry "${PREFIX}/${DATADIR}/applications/nerika.desktop")
set(icon_dir "${PREFIX}/${DATADIR}/icons/hicolor/32x32/apps")
if(NOT EXISTS "${entry}")
  fail("${DATADIR}/applications/nerika.desktop is not installed")
else()
  file(STRINGS "${entry}" lines ENCODING UTF-8)
  set(exec "")
  set(icon "")
  set(name "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^Exec=([^ ]*)")
      set(exec "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^Icon=(.*)$")
      set(icon "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^Name=(.*)$")
      set(name "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(NOT name STREQUAL "ネリカ")
    fail("the entry's Name is '${name}', not ネリカ")
  endif()
  if(exec STREQUAL "" OR NOT EXISTS "${PREFIX}/${BINDIR}/${exec}")
    fail("the entry's Exec '${exec}' is no program installed in ${BINDIR}")
  endif()
  if(icon STREQUAL "" OR NOT EXISTS "${icon_dir}/${icon}.png")
    fail("the entry's Icon '${icon}' is no PNG in ${DATADIR}/icons/hicolor/32x32/apps")
  else()
    # PNG signature, then the IHDR chunk: width and height as 32-bit big-endian.
    file(READ "${icon_dir}/${icon}.png" head LIMIT 24 HEX)
    string(SUBSTRING "${head}" 0 16 signature)
    string(SUBSTRING "${head}" 32 16 size)
    if(NOT signature STREQUAL "89504e470d0a1a0a")
      fail("${icon}.png is not a PNG file")
    elseif(NOT size STREQUAL "0000002000000020")
      fail("${icon}.png is not 32 x 32 (IHDR size ${size})")
    endif()
  endif()
  if(VALIDATOR)
    execute_process(COMMAND "${VALIDATOR}" "${entry}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0 OR NOT output STREQUAL "")
      fail("desktop-file-validate: ${output}")
    endif()
  else()
    fail("desktop-file-validate was not found (bash scripts/install-deps.sh installs it)")
  endif()
endif()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "The installed layout is wrong:\n${failures}")
endif()
