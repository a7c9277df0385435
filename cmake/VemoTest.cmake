# vemo_add_test(NAME <name> SOURCES ... LIBS ... [GUI] [TIMEOUT s] [ENV var=value ...])
# One GoogleTest executable per area, registered with ctest test by test.
# GUI tests get a QApplication on Qt's offscreen platform (unless ENV names another);
# the others a QCoreApplication.
function(vemo_add_test)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE vemo_testmain_gui)
  else()
    target_link_libraries(${T_NAME} PRIVATE vemo_testmain_core)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} vemo_testsupport GTest::gtest)
  set(env "VEMO_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "VEMO_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures"
          "VEMO_BINARY_DIR=${CMAKE_BINARY_DIR}" ${T_ENV})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  gtest_discover_tests(${T_NAME}
    PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT}
    DISCOVERY_TIMEOUT 60)
endfunction()
