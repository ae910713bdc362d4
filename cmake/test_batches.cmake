# Lists the test suites of a GoogleTest program and writes a CTest file with
# one test per suite (run with --gtest_filter=<suite>.*), so that a test
# process starts once per suite, not once per test; a failing suite's output
# names each failing test. The build runs it after linking the program
# (vlx_add_test_program in tests/CMakeLists.txt):
#   cmake -DPROGRAM=<file> -DOUT=<ctest file> -DNAME=<program name> -P test_batches.cmake
# The file sets <name>_SUITES to the tests it adds.

cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE rc
  TIMEOUT 300)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${rc})")
endif()

set(text "# Written by cmake/test_batches.cmake: one test per suite of ${NAME}.\n")
set(suites "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A suite starts in the first column and ends with a dot; its tests are
  # indented below it.
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND text "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n")
    list(APPEND suites "${suite}")
  endif()
endforeach()
string(APPEND text "set(${NAME}_SUITES")
foreach(suite IN LISTS suites)
  string(APPEND text " [==[${suite}]==]")
endforeach()
string(APPEND text ")\n")
file(WRITE "${OUT}" "${text}")
