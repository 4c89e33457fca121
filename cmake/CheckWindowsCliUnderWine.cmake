# Runs the cross-built nerika-cli.exe under Wine on a small folder tree on
# Wine's drive C: and checks what list, show and change do there. No display
# is used. Run as a test:
#
#   cmake -DWINE=... -DPROGRAM=.../nerika-cli.exe -DWORK_DIR=... [-DWINESERVER=...]
#         -P cmake/CheckWindowsCliUnderWine.cmake
#
# Wine reports the archive attribute on every regular file and does not store
# it, so the expected attributes below always carry A.

foreach(required WINE PROGRAM WORK_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} is not set")
  endif()
endforeach()
if(NOT EXISTS ${PROGRAM})
  message(FATAL_ERROR "${PROGRAM} has not been built")
endif()

# A prefix of our own, kept between runs (making one takes most of the time).
file(MAKE_DIRECTORY ${WORK_DIR})
set(ENV{WINEPREFIX} ${WORK_DIR}/prefix)
set(ENV{WINEDEBUG} -all)
# The texts checked below are nerika-cli's Japanese ones (its messages only:
# LC_ALL would change how Wine reads the names of the tree).
unset(ENV{LC_ALL})
set(ENV{LC_MESSAGES} ja_JP.UTF-8)
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

# run(<rc> <stdout var> <stderr var> ARGS...): runs nerika-cli.exe with
# standard input on the null device and checks its exit status.
# The output goes through files, not pipes: Wine's own background processes
# inherit the program's handles and would keep a pipe open after it ended.
function(run expected_rc out_var err_var)
  execute_process(COMMAND ${WINE} ${PROGRAM} ${ARGN}
                  INPUT_FILE /dev/null
                  OUTPUT_FILE ${WORK_DIR}/stdout.txt ERROR_FILE ${WORK_DIR}/stderr.txt
                  RESULT_VARIABLE rc
                  TIMEOUT 120)
  file(READ ${WORK_DIR}/stdout.txt out)
  file(READ ${WORK_DIR}/stderr.txt err)
  string(REPLACE "\r" "" out "${out}")
  string(REPLACE "\r" "" err "${err}")
  if(NOT "${rc}" STREQUAL "${expected_rc}")
    message(SEND_ERROR "nerika-cli ${ARGN}: exit status ${rc}, expected ${expected_rc}\n"
                       "stdout:\n${out}\nstderr:\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

# expect_lines(<what> <text> LINES...): text is exactly these lines.
function(expect_lines what text)
  list(JOIN ARGN "\n" expected)
  if(ARGC GREATER 2)
    string(APPEND expected "\n")
  endif()
  if(NOT "${text}" STREQUAL "${expected}")
    message(SEND_ERROR "${what}: got\n${text}\nexpected\n${expected}")
  endif()
endfunction()

function(expect_contains what text part)
  string(FIND "${text}" "${part}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${what}: \"${part}\" is missing from\n${text}")
  endif()
endfunction()

# One Wine server for the whole run, so that Wine starts its background
# processes once and not for every call.
if(WINESERVER)
  execute_process(COMMAND ${WINESERVER} -p INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
endif()

# Starting the program once makes the prefix and its drive C: when missing.
run(0 out err --help)
expect_contains("--help" "${out}" "--copy-to")

set(base ${WORK_DIR}/prefix/drive_c/nerika)
file(REMOVE_RECURSE ${base})
file(MAKE_DIRECTORY ${base}/tree/sub/deep ${base}/dest)
file(WRITE ${base}/tree/a.txt "a")
file(WRITE ${base}/tree/b.TXT "b")
file(WRITE "${base}/tree/日本語.txt" "j")
file(WRITE ${base}/tree/sub/c.txt "c")
file(WRITE ${base}/tree/sub/deep/d.log "d")
set(T "C:\\nerika\\tree")
set(D "C:\\nerika\\dest")

# Listing: one folder, the whole tree with an extension in another case, a
# folder that is not there.
run(0 out err list ${T})
expect_lines("list" "${out}" "${T}\\a.txt" "${T}\\b.TXT" "${T}\\日本語.txt")
run(0 out err list --tree --ext .TXT ${T})
expect_lines("list --tree --ext .TXT" "${out}"
             "${T}\\a.txt" "${T}\\b.TXT" "${T}\\日本語.txt" "${T}\\sub\\c.txt")
run(1 out err list "${T}\\missing")
expect_contains("list of a missing folder" "${err}" "ファイルの選択に失敗しました")

# Hidden on the .txt files of the tree; the .log file keeps its attributes.
run(0 out err change --tree --ext txt --set H --yes ${T})
run(0 out err show "${T}\\a.txt" "${T}\\sub\\c.txt" "${T}\\sub\\deep\\d.log")
expect_lines("show after --set H" "${out}"
             "-H-A  ${T}\\a.txt" "-H-A  ${T}\\sub\\c.txt" "---A  ${T}\\sub\\deep\\d.log")

# Read-only on the files of the top folder, then hidden cleared again on
# files that are now read-only; the exact filter sees each state.
run(0 out err change --set R --yes ${T})
run(0 out err list --filter RHA --exact ${T})
expect_lines("list --filter RHA --exact" "${out}" "${T}\\a.txt" "${T}\\b.TXT" "${T}\\日本語.txt")
run(0 out err change --clear H --yes ${T})
run(0 out err show "${T}\\a.txt" "${T}\\日本語.txt" "${T}\\sub\\c.txt")
expect_lines("show after --clear H on read-only files" "${out}"
             "R--A  ${T}\\a.txt" "R--A  ${T}\\日本語.txt" "-H-A  ${T}\\sub\\c.txt")

# Copy mode without a console and without --yes: nothing is changed and the
# copy that the run made is removed again.
run(1 out err change --copy-to ${D} --set S ${T})
expect_contains("copy mode without --yes" "${err}" "--yes")
if(EXISTS ${base}/dest/tree)
  message(SEND_ERROR "copy mode without --yes left ${base}/dest/tree behind")
endif()

# Copy mode with --yes: the copies get system and keep their attributes; the
# originals stay as they were.
run(0 out err change --copy-to ${D} --set S --yes ${T})
run(0 out err show "${D}\\tree\\a.txt" "${D}\\tree\\sub\\c.txt" "${D}\\tree\\sub\\deep\\d.log" "${T}\\a.txt")
expect_lines("show after copy mode" "${out}"
             "R-SA  ${D}\\tree\\a.txt" "-HSA  ${D}\\tree\\sub\\c.txt" "--SA  ${D}\\tree\\sub\\deep\\d.log"
             "R--A  ${T}\\a.txt")

if(WINESERVER)
  execute_process(COMMAND ${WINESERVER} -k RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
endif()
