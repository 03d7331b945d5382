include(GoogleTest)
find_package(GTest REQUIRED)

# shard_test(<name> LABEL <label> SOURCES ... DEPS ...): one gtest executable registered with ctest,
# each test case a ctest test carrying the module label.
function(shard_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Sanitized debug builds run the whole-game tests several times slower, more so on a 2-core
  # CI machine; the limit is there to catch hangs, not to time them.
  if(SHARD_SANITIZE_ADDRESS OR SHARD_SANITIZE_THREAD)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 4")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE shard_options ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
      # Settings and analytics written by tests stay in the build tree, never in the user's folder.
      ENVIRONMENT "SHARD_SPRINT_DATA_DIR=${CMAKE_BINARY_DIR}/test-data/${name}"
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endfunction()
