# The setlist (parser, loading, execution, the dry-run check) and the web reservations.
list(APPEND SHOW_CORE_SOURCES
  Setlist.h Setlist.cpp
  SetlistTexts.h SetlistTexts.cpp
  SetlistQueueRule.h SetlistQueueRule.cpp
  SetlistExecution.h SetlistExecution.cpp
  SetlistCheck.h SetlistCheck.cpp
  SetlistShowRunner.h SetlistShowRunner.cpp
  WebRequest.h WebRequest.cpp
)
