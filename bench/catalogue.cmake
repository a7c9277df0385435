# The scan benchmark's driver: `vemo scan` and `vemo build-db` with nothing but the catalogue
# linked (bench/run-scan uses vemo itself when it is built).
if(TARGET catalogue_core)
  add_executable(scan_driver ${CMAKE_CURRENT_LIST_DIR}/scan_driver.cpp)
  target_link_libraries(scan_driver PRIVATE catalogue_core)
endif()
