# tarvel_add_test(NAME source...): one GoogleTest executable linked to the core, its cases registered
# with CTest one by one. LIBS after the sources adds further libraries.
#
# Every test source parses GoogleTest and the core's heavy headers; one precompiled header, built
# once by tarvel_test_pch, serves them all.
if(NOT TARGET tarvel_test_pch)
  set(pch_source "${CMAKE_BINARY_DIR}/tarvel_test_pch.cpp")
  if(NOT EXISTS "${pch_source}")
    file(WRITE "${pch_source}" "// Holds the precompiled header that every test executable reuses.\n")
  endif()
  add_library(tarvel_test_pch OBJECT "${pch_source}")
  target_link_libraries(tarvel_test_pch PRIVATE tarvel_core GTest::gtest)
  target_compile_definitions(tarvel_test_pch PRIVATE TARVEL_SOURCE_ROOT="${TARVEL_SOURCE_ROOT}")
  target_precompile_headers(tarvel_test_pch PRIVATE ${TARVEL_CORE_PCH} <gtest/gtest.h>)
endif()

function(tarvel_add_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE tarvel_core GTest::gtest GTest::gtest_main ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE TARVEL_SOURCE_ROOT="${TARVEL_SOURCE_ROOT}")
  target_precompile_headers(${name} REUSE_FROM tarvel_test_pch)
  tarvel_unity(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# tarvel_add_test_support(NAME source...): fixtures that several test executables link, compiled
# once instead of once per executable.
function(tarvel_add_test_support name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC tarvel_core GTest::gtest)
  target_compile_definitions(${name} PRIVATE TARVEL_SOURCE_ROOT="${TARVEL_SOURCE_ROOT}")
  target_precompile_headers(${name} REUSE_FROM tarvel_test_pch)
endfunction()
