# tarvel_add_test(NAME source...): one GoogleTest executable linked to the core, its cases registered
# with CTest one by one. LIBS after the sources adds further libraries.
function(tarvel_add_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE tarvel_core GTest::gtest GTest::gtest_main ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE TARVEL_SOURCE_ROOT="${TARVEL_SOURCE_ROOT}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
