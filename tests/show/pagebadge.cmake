# The reservation page's QR code on the interval screen, under Xvfb with the real surface and the
# real `vemo web` (decoded from a screenshot with zbarimg).
if(TARGET show_ui AND TARGET webpage_ui AND COMMAND vemo_add_xvfb_test)
  vemo_add_xvfb_test(NAME show_pagebadge_tests
    SOURCES pagebadge_test.cpp
    LIBS show_ui webpage_ui)
  add_dependencies(show_pagebadge_tests vemo)
  target_compile_definitions(show_pagebadge_tests PRIVATE VEMO_PROGRAM="$<TARGET_FILE:vemo>"
    VEMO_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots/pagebadge")
endif()
