# The setlist (parser, loading, execution, dry-run check) and the web reservations.
vemo_add_test(NAME show_setlist_tests
  SOURCES setlist_fakes.h setlist_parser_test.cpp setlist_execution_test.cpp setlist_check_test.cpp webrequest_test.cpp
  LIBS show_core)
# With the show itself.
vemo_add_test(NAME show_setlist_show_tests
  SOURCES setlist_show_test.cpp
  LIBS show_core)
# On the show window, once the show's windows are built.
if(TARGET show_ui)
  vemo_add_test(NAME show_setlist_window_tests
    SOURCES setlist_window_test.cpp
    LIBS show_ui
    GUI)
endif()
