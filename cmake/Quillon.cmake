# Build helpers shared by the whole tree.

set(QUILLON_INCLUDE_DIR ${CMAKE_SOURCE_DIR}/platform/include)

# GoogleTest from the sources of Debian's googletest package, cross-compiled.
function(quillon_use_googletest)
  if(NOT TARGET gtest)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # Every test executable waits at its exit for the threads it made to
    # finish starting (GoogleTest's own among them): Wine can crash a process
    # that ends before then.
    target_sources(gtest_main INTERFACE ${CMAKE_SOURCE_DIR}/tests/support/thread_start_wait.cpp)
  endif()
endfunction()

# quillon_add_gtest(<name> SOURCES ... [LIBS ...] [DIR <runtime dir>] [LOCK <resource>])
# A GoogleTest executable whose tests ctest runs one by one under Wine.
# LOCK: ctest runs no two tests that hold the same resource at once, e.g.
# "desktop" for tests whose windows take activation on the tree's one wineserver.
function(quillon_add_gtest name)
  cmake_parse_arguments(T "" "DIR;LOCK;FILTER" "SOURCES;LIBS" ${ARGN})
  quillon_use_googletest()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE gtest gtest_main ${T_LIBS})
  if(T_DIR)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${T_DIR})
  else()
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  endif()
  include(GoogleTest)
  set(test_properties TIMEOUT 120)
  if(T_LOCK)
    list(APPEND test_properties RESOURCE_LOCK ${T_LOCK})
  endif()
  # FILTER: a gtest filter of the tests to list (the rest run from ctest
  # entries of their own, in an environment they need).
  set(filter "")
  if(T_FILTER)
    set(filter TEST_FILTER ${T_FILTER})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${filter}
                       PROPERTIES ${test_properties})
endfunction()
