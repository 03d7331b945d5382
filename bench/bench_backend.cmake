# Needs a display (run under xvfb-run on CI machines).
target_link_libraries(bench_backend PRIVATE backend shard_demo)
