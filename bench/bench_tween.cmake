target_link_libraries(${name} PRIVATE engine_tween engine_animation)
