# The library manager on a generated library (bench/run-library compares it with `vemo scan`).
if(TARGET library_ui)
  add_executable(library_bench ${CMAKE_CURRENT_LIST_DIR}/library_bench.cpp)
  target_link_libraries(library_bench PRIVATE library_ui)
endif()
