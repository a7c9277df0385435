# playback_bench: a generated 1080p clip played to its end on the real OpenGL surface, through
# vemo's player and through a bare libmpv render context (bench/run-playback runs it).
add_executable(playback_bench ${CMAKE_CURRENT_LIST_DIR}/playback_bench.cpp)
target_link_libraries(playback_bench PRIVATE player_ui Qt6::Widgets Qt6::OpenGLWidgets)
