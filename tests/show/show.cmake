# The show's logic with fakes of its stage (the marquee bar's own logic is the real one).
vemo_add_test(NAME show_tests
  SOURCES ShowFakes.h show_queue_test.cpp show_list_test.cpp show_load_test.cpp
          show_cycle_test.cpp show_keys_test.cpp
  LIBS show_core)

# The show window on the offscreen platform, with players that need no display.
if(TARGET show_ui)
  vemo_add_test(NAME show_window_tests
    SOURCES show_window_test.cpp
    LIBS show_ui
    GUI)
endif()

# The playback cycle with the real libmpv player on the committed clips (runs its intervals in
# real time).
if(TARGET player_core)
  vemo_add_test(NAME show_mpv_tests
    SOURCES ShowFakes.h show_mpv_test.cpp
    LIBS show_core player_core
    TIMEOUT 90)
endif()
