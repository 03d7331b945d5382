target_link_libraries(${name} PRIVATE engine_physics engine_jobs)
