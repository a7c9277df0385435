# The show's logic (loading, queue, list and snapshot, playback cycle, keys) and its windows
# frm_run and frm_playing.
list(APPEND SHOW_CORE_SOURCES
  ShowState.h
  ShowStage.h
  ShowController.h
  ShowController.cpp
  ShowList.cpp
  ShowLoad.cpp
)
list(APPEND SHOW_UI_SOURCES
  ui/frm_run.h
  ui/frm_run.cpp
  ui/frm_playing.h
  ui/frm_playing.cpp
)
