# Whole levels played headless by the autopilot, with heap allocations counted on the main thread.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(${name} PRIVATE shard_app engine_jobs)
