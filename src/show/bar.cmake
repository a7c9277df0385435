# The marquee bar: its rules in show_core, its window frm_run_top in show_ui.
list(APPEND SHOW_CORE_SOURCES
  MarqueeBar.h
  MarqueeBar.cpp
)
list(APPEND SHOW_UI_SOURCES
  ui/frm_run_top.h
  ui/frm_run_top.cpp
)
