target_link_libraries(${name} PRIVATE game_viewfields engine_physics engine_jobs engine_render)
