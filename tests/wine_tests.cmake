# The Windows build's own tests of the program as the system runs it, under
# Wine on Xvfb: the program started and worked from the X display's keyboard,
# with plain peers of the system's own kind.
# The program itself, started under Wine and worked from the X display's keyboard.
find_program(CORV_XDOTOOL xdotool)
if(CORV_XDOTOOL)
  add_test(NAME Wine.TheOperatorFindsEditsAndStoresAtTheKeyboard
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine/operator_test.sh $<TARGET_FILE:corvman>)
  set_tests_properties(Wine.TheOperatorFindsEditsAndStoresAtTheKeyboard PROPERTIES RUN_SERIAL TRUE LABELS gui TIMEOUT 120)
endif()

# Two plain DDE programs of another vendor's kind (the system's DDE library
# alone): a client that brings the running corvman to the front, and a server
# of the messenger's conversation that records what Send executes.
add_executable(dde_peer_client wine/dde_peer_client.cpp)
add_executable(dde_peer_server wine/dde_peer_server.cpp)
# And a plain reader of the system's accessibility layer, as a screen reader asks it.
add_executable(msaa_reader wine/msaa_reader.cpp)
target_link_libraries(msaa_reader PRIVATE oleacc ole32 oleaut32)
foreach(peer dde_peer_client dde_peer_server msaa_reader)
  target_compile_options(${peer} PRIVATE -Wall -Wextra)
  target_link_options(${peer} PRIVATE -static)
endforeach()
if(CORV_XDOTOOL)
  set(wine_tests ${CMAKE_CURRENT_SOURCE_DIR}/wine)
  add_test(NAME Wine.HandOverBringsTheRunningInstanceToTheFront
           COMMAND bash ${wine_tests}/handover_test.sh $<TARGET_FILE:corvman> $<TARGET_FILE:dde_peer_client>)
  add_test(NAME Wine.SendExecutesTheKeyOnAnyMessengerServer
           COMMAND bash ${wine_tests}/send_test.sh $<TARGET_FILE:corvman> $<TARGET_FILE:dde_peer_server>
                   $<TARGET_FILE:corvmsg> $<TARGET_FILE:dde_peer_client>)
  # Help through the system's viewer, printing through the system's dialog, and
  # the packages (made by tools/build-windows.sh with cpack).
  add_test(NAME Wine.HelpViewerAndRegistrationApplicationStartThroughTheShell
           COMMAND bash ${wine_tests}/help_test.sh $<TARGET_FILE:corvman> ${CMAKE_BINARY_DIR}/Help/Orrin.chm)
  add_test(NAME Wine.PrintThroughTheDialogWritesEveryLine COMMAND bash ${wine_tests}/print_test.sh $<TARGET_FILE:corvman>)
  add_test(NAME Wine.AScreenReaderReadsEveryFieldByItsCaption
           COMMAND bash ${wine_tests}/screen_reader_test.sh $<TARGET_FILE:corvman> $<TARGET_FILE:msaa_reader>)
  add_test(NAME Wine.InstallerInstallsRunsAndUninstallsKeepingTheRegister
           COMMAND bash ${wine_tests}/installer_test.sh ${CMAKE_BINARY_DIR}/corvman-${PROJECT_VERSION}-win64.exe
                   ${CMAKE_BINARY_DIR}/corvman-${PROJECT_VERSION}-win64.zip)
  set_tests_properties(Wine.HandOverBringsTheRunningInstanceToTheFront Wine.SendExecutesTheKeyOnAnyMessengerServer
                       Wine.HelpViewerAndRegistrationApplicationStartThroughTheShell
                       Wine.PrintThroughTheDialogWritesEveryLine Wine.InstallerInstallsRunsAndUninstallsKeepingTheRegister
                       Wine.AScreenReaderReadsEveryFieldByItsCaption
                       PROPERTIES RUN_SERIAL TRUE LABELS gui TIMEOUT 180)
endif()

# A Windows desk for the share test: this build's register document under Wine
# beside the Linux build's desks, on demand (as root, the Linux build in build/bin):
#   WINEPREFIX=$PWD/build-win/wine-prefix CORV_SHARE_ONLY=wine \
#   CORV_SHARE_WINE_DESK=$PWD/build-win/bin/corv_test_desk.exe tests/share/share_test.sh build/bin smb
# Not yet among the tests: under Wine on an SMB client through FUSE every replace
# of the register is refused.
add_executable(corv_test_desk helpers/desk.cpp)
target_link_libraries(corv_test_desk PRIVATE corv_register)
