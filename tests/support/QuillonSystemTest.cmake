# quillon_add_system_test(NAME <name> SCRIPT <file.py> [TIMEOUT <s>] [ENVIRONMENT k=v ...])
#
# A Python test (unittest) that drives built programs under Wine through
# tests/system/harness.py. It runs with the source folder of the script as its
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
  cmake_parse_arguments(T "" "NAME;SCRIPT;TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 180)
  endif()
  get_filename_component(script ${T_SCRIPT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(script_dir ${script} DIRECTORY)
  get_filename_component(module ${script} NAME_WE)
  add_test(NAME ${T_NAME}
           COMMAND ${QUILLON_PYTHON3} -m unittest -v ${module}
           WORKING_DIRECTORY ${script_dir})
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS system
    ENVIRONMENT "PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/system;PYTHONDONTWRITEBYTECODE=1;QUILLON_BIN_DIR=${CMAKE_BINARY_DIR}/bin;QUILLON_RECORDING_DIR=${CMAKE_BINARY_DIR}/recording;QUILLON_TESTS_BIN_DIR=${CMAKE_BINARY_DIR}/tests-bin;QUILLON_WINE_RUN=${CMAKE_BINARY_DIR}/wine-run;QUILLON_WINEPREFIX=${QUILLON_WINEPREFIX};QUILLON_BUILD_DIR=${CMAKE_BINARY_DIR};${T_ENVIRONMENT}")
endfunction()
