# The marquee bar: its rules with a recording surface, and its window on the offscreen platform.
vemo_add_test(NAME show_bar_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bar_rules_test.cpp
  LIBS show_core)
vemo_add_test(NAME show_bar_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bar_window_test.cpp
  LIBS show_ui
  GUI)
