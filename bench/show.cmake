# Opening a show on a generated library (bench/run-show compares it with `vemo scan`).
if(TARGET show_ui)
  add_executable(show_open_bench ${CMAKE_CURRENT_LIST_DIR}/show_open_bench.cpp)
  target_link_libraries(show_open_bench PRIVATE show_ui)
endif()
