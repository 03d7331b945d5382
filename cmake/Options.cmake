# Project-wide compile settings, applied through the shard_options interface target so that
# every module opts in the same way.
add_library(shard_options INTERFACE)
target_compile_options(shard_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
  -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wdouble-promotion -Wformat=2)
if(SHARD_WARNINGS_AS_ERRORS)
  target_compile_options(shard_options INTERFACE -Werror)
endif()
target_include_directories(shard_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(shard_options INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)

if(SHARD_SANITIZE_ADDRESS)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(SHARD_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Registers an engine/game module: one static library per folder, named after it.
function(shard_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_link_libraries(${name} PUBLIC shard_options ${M_DEPS})
endfunction()

# The hot loops' AVX2 copies (engine/Math/HotLoop.h). ON builds the portable code only, in every
# target: the definition goes on the directory, so it reaches sources whatever they link.
option(SHARD_NO_CPU_DISPATCH "Build the hot loops' portable copies only, without AVX2 ones" OFF)
if(SHARD_NO_CPU_DISPATCH)
  add_compile_definitions(SHARD_NO_CPU_DISPATCH)
endif()

# shard_portable_run(<gtest target> FILTER <gtest filter> LABEL <label>): one more ctest entry,
# <target>.portable, that runs the chosen tests with SHARD_CPU_PATH=portable, so that code which
# only ever meets the start's choice (an AVX2 CPU's, on most machines) is checked on the portable
# path too.
function(shard_portable_run target)
  cmake_parse_arguments(P "" "FILTER;LABEL" "" ${ARGN})
  add_test(NAME ${target}.portable COMMAND ${target} --gtest_filter=${P_FILTER}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set(timeout 300)
  if(SHARD_SANITIZE_ADDRESS OR SHARD_SANITIZE_THREAD)
    set(timeout 1200)
  endif()
  set_tests_properties(${target}.portable PROPERTIES LABELS "${P_LABEL}" TIMEOUT ${timeout}
    ENVIRONMENT "SHARD_CPU_PATH=portable;SHARD_SPRINT_DATA_DIR=${CMAKE_BINARY_DIR}/test-data/${target}.portable")
endfunction()
