# Runs each test program in PROGRAMS with HOME and the XDG base folders pointing into WATCHED, an
# empty read-only folder, and fails when a program fails or anything appears there: every test
# program must keep to the temporary home it makes for itself.
#   cmake -DWATCHED=folder "-DPROGRAMS=a;b" -P CheckHomeUntouched.cmake
if(NOT WATCHED OR NOT PROGRAMS)
  message(FATAL_ERROR "usage: cmake -DWATCHED=folder \"-DPROGRAMS=a;b\" -P ${CMAKE_SCRIPT_MODE_FILE}")
endif()

if(EXISTS "${WATCHED}")
  file(CHMOD_RECURSE "${WATCHED}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  file(REMOVE_RECURSE "${WATCHED}")
endif()
file(MAKE_DIRECTORY "${WATCHED}")
# Read-only stops an ordinary user's writes; as root they would go through, which the listing
# below still catches.
file(CHMOD "${WATCHED}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_EXECUTE)

foreach(program IN LISTS PROGRAMS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env
      HOME=${WATCHED}
      XDG_CONFIG_HOME=${WATCHED}/.config
      XDG_STATE_HOME=${WATCHED}/.local/state
      XDG_CACHE_HOME=${WATCHED}/.cache
      XDG_DATA_HOME=${WATCHED}/.local/share
      XDG_RUNTIME_DIR=${WATCHED}/runtime
      QT_QPA_PLATFORM=offscreen
      ${program} --gtest_brief=1
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program} failed (${result}):\n${output}")
  endif()
  file(GLOB_RECURSE written LIST_DIRECTORIES true "${WATCHED}/*")
  if(written)
    string(REPLACE ";" "\n  " written "${written}")
    message(FATAL_ERROR "${program} wrote into the home it was given:\n  ${written}")
  endif()
endforeach()
message(STATUS "${WATCHED} stayed empty")
