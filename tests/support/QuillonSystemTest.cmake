# quillon_add_system_test(NAME <name> SCRIPT <file.py> [SPLIT] [TIMEOUT <s>]
#                         [ENVIRONMENT k=v ...])
#
# Python tests (unittest) that drive built programs under Wine through
# tests/system/harness.py: one ctest test <name> for the whole script, or with
# SPLIT one per test method, <name>.<Class>.<method>, so that ctest -j runs
# them in parallel (methods are found by their lines "class X" and
# "    def test_y"; TIMEOUT then applies to each).
# The script runs with its source folder as its
# working directory and sees the build through environment variables:
#   QUILLON_BIN_DIR        programs, real DLLs, pipeline.xml, content/
#   QUILLON_RECORDING_DIR  the recording Korvane.dll and KorvaneUtils.dll
#   QUILLON_TESTS_BIN_DIR  test executables
#   QUILLON_WINE_RUN       the tree's wine runner
#   QUILLON_WINEPREFIX     the tree's Wine prefix
#   QUILLON_BUILD_DIR      the build tree (for scratch folders)
# The harness ends everything it started when the test ends or ctest's
# timeout kills it.
include_guard(GLOBAL)

find_program(QUILLON_PYTHON3 python3 REQUIRED)

function(quillon_add_system_test)
  cmake_parse_arguments(T "SPLIT" "NAME;SCRIPT;TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  get_filename_component(script ${T_SCRIPT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(script_dir ${script} DIRECTORY)
  get_filename_component(module ${script} NAME_WE)
  set(environment
    "PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/system"
    "PYTHONDONTWRITEBYTECODE=1"
    "PYTHONUNBUFFERED=1"
    "QUILLON_TEST_TIMEOUT=${T_TIMEOUT}"
    "QUILLON_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
    "QUILLON_RECORDING_DIR=${CMAKE_BINARY_DIR}/recording"
    "QUILLON_TESTS_BIN_DIR=${CMAKE_BINARY_DIR}/tests-bin"
    "QUILLON_WINE_RUN=${CMAKE_BINARY_DIR}/wine-run"
    "QUILLON_WINEPREFIX=${QUILLON_WINEPREFIX}"
    "QUILLON_BUILD_DIR=${CMAKE_BINARY_DIR}"
    ${T_ENVIRONMENT})
  if(NOT T_SPLIT)
    add_test(NAME ${T_NAME} COMMAND ${QUILLON_PYTHON3} -m unittest -v ${module}
             WORKING_DIRECTORY ${script_dir})
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS system
                                              ENVIRONMENT "${environment}")
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  file(STRINGS ${script} lines REGEX "^(class [A-Za-z_][A-Za-z0-9_]*|    def test_[A-Za-z0-9_]*)")
  set(class "")
  set(count 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^class ([A-Za-z_][A-Za-z0-9_]*)")
      set(class ${CMAKE_MATCH_1})
    elseif(line MATCHES "^    def (test_[A-Za-z0-9_]*)" AND class)
      set(test ${T_NAME}.${class}.${CMAKE_MATCH_1})
      add_test(NAME ${test}
               COMMAND ${QUILLON_PYTHON3} -m unittest -v ${module}.${class}.${CMAKE_MATCH_1}
               WORKING_DIRECTORY ${script_dir})
      set_tests_properties(${test} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS system
                                              ENVIRONMENT "${environment}")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "${T_SCRIPT}: no test methods found")
  endif()
endfunction()
