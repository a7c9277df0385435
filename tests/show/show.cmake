# The show's logic with fakes of its stage (the marquee bar's own logic is the real one).
vemo_add_test(NAME show_tests
  SOURCES ShowFakes.h show_queue_test.cpp show_list_test.cpp show_load_test.cpp
          show_cycle_test.cpp show_keys_test.cpp
  LIBS show_core)
