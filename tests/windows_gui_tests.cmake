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

# The program itself, started under Wine and worked from the X display's keyboard.
find_program(CORV_XDOTOOL xdotool)
if(CORV_XDOTOOL)
  add_test(NAME Wine.TheOperatorFindsEditsAndStoresAtTheKeyboard
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine/operator_test.sh $<TARGET_FILE:corvman>)
  set_tests_properties(Wine.TheOperatorFindsEditsAndStoresAtTheKeyboard PROPERTIES RUN_SERIAL TRUE LABELS gui TIMEOUT 120)
endif()
