# Window tests of the Windows build: the main window in a real wx application,
# run under Wine on Xvfb; keys and clicks go through the system's input queue.
add_executable(test_gui
  gui/gui_main.cpp
  gui/gui_harness.cpp
  gui/typing_test.cpp
  gui/record_commands_test.cpp
  gui/list_test.cpp
  gui/options_test.cpp
  gui/layout_test.cpp
  gui/help_test.cpp
)
target_link_libraries(test_gui PRIVATE corv_gui GTest::gtest)
set_target_properties(test_gui PROPERTIES WIN32_EXECUTABLE FALSE)
gtest_discover_tests(test_gui ${CORV_DISCOVERY} PROPERTIES RUN_SERIAL TRUE LABELS gui)
