# player_bench: what MpvPlayer adds on top of a bare libmpv handle (bench/run-player runs it).
add_executable(player_bench ${CMAKE_CURRENT_LIST_DIR}/player_bench.cpp)
target_link_libraries(player_bench PRIVATE player_core)
target_compile_definitions(player_bench PRIVATE VEMO_BENCH_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
