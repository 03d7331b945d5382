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
