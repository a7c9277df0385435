# The show's windows on a real X server with a window manager (openbox), keys from xdotool.
if(TARGET show_ui)
  vemo_add_xvfb_test(NAME show_x_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/show_x_test.cpp
    LIBS show_ui
    TIMEOUT 180)
endif()
