# Writes OUT from TEMPLATE with the project VERSION and the git commit of
# SOURCE_DIR: the abbreviated commit, with "-modified" when tracked files differ
# from it (looked at without taking git's index lock, so that a build never
# gets in the way of a git command); empty when SOURCE_DIR is not the top of a
# git checkout (a source archive, say, unpacked inside some other repository).
# OUT keeps its time stamp when its content stays the same.
set(COMMIT "")
if(GIT_EXECUTABLE)
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" rev-parse --show-toplevel
    WORKING_DIRECTORY "${SOURCE_DIR}"
    OUTPUT_VARIABLE top RESULT_VARIABLE failed
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
  endif()
  if(NOT failed AND top STREQUAL source)
    execute_process(
      COMMAND "${GIT_EXECUTABLE}" rev-parse --short=12 HEAD
      WORKING_DIRECTORY "${SOURCE_DIR}"
      OUTPUT_VARIABLE COMMIT RESULT_VARIABLE failed
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(failed)
      set(COMMIT "")
    else()
      execute_process(
        COMMAND "${GIT_EXECUTABLE}" --no-optional-locks status --porcelain --untracked-files=no
        WORKING_DIRECTORY "${SOURCE_DIR}"
        OUTPUT_VARIABLE changes
        ERROR_QUIET)
      if(NOT changes STREQUAL "")
        string(APPEND COMMIT "-modified")
      endif()
    endif()
  endif()
endif()
configure_file("${TEMPLATE}" "${OUT}" @ONLY)
