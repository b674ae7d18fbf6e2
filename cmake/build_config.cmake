# Writes build_config.h for one build: the project version and the build number. Run at every build (not only
# when the build folder is configured), so the number follows new commits; the header is rewritten only when
# its text changes, so an unchanged number rebuilds nothing.
# Inputs: INPUT, OUTPUT, SOURCE_DIR, PROJECT_VERSION, and BUILD_NUMBER when it was fixed at configure time.
if(BUILD_NUMBER STREQUAL "")
  # The number of commits of the checkout (0 outside git).
  execute_process(COMMAND git rev-list --count HEAD
    WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE BUILD_NUMBER OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _git_result ERROR_QUIET)
  if(NOT _git_result EQUAL 0 OR BUILD_NUMBER STREQUAL "")
    set(BUILD_NUMBER 0)
  endif()
endif()
set(TORVIK_BUILD_NUMBER ${BUILD_NUMBER})
configure_file(${INPUT} ${OUTPUT} @ONLY)
