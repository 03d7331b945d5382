target_link_libraries(${name} PRIVATE game content)
