# corv_windows_program(target description): gives a Windows program its icon,
# version information and manifest, and the GUI subsystem.
function(corv_windows_program target description)
  if(NOT WIN32)
    return()
  endif()
  set(CORV_PROGRAM ${target})
  set(CORV_DESCRIPTION "${description}")
  set(CORV_ICON "${CMAKE_SOURCE_DIR}/resources/corvman.ico")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/resources/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # The resource compiler finds wx's own resources (wx/msw/wx.rc) through plain include paths.
  get_target_property(wx_includes corv_wx INTERFACE_INCLUDE_DIRECTORIES)
  set_source_files_properties(${rc} PROPERTIES INCLUDE_DIRECTORIES "${wx_includes}")
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE TRUE)
endfunction()
