# The real-player soak (bench/run-soak): one-second clips through libmpv on the show's timers.
if(TARGET show_core AND TARGET player_core)
  add_executable(soak ${CMAKE_CURRENT_LIST_DIR}/soak.cpp)
  target_link_libraries(soak PRIVATE show_core player_core)
  target_compile_definitions(soak PRIVATE VEMO_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
endif()
