# Whole levels played headless: the game scene, its content and the autopilot.
target_link_libraries(${name} PRIVATE shard_app)
