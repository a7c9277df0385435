# The reservation page's QR code and address on the interval screen (show_ui).
list(APPEND SHOW_UI_SOURCES
  ui/PageBadge.h
  ui/PageBadge.cpp
)
