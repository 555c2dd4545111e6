# The toolkit, set up once: corv_wx (the core and base libraries) for every
# window and the event loop, and corv_wx_net / corv_wx_html for the few that
# need those libraries too (each program links only what it uses, so a small
# program does not load the others).
function(corv_add_wx_target name)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS ${ARGN})
  add_library(${name} INTERFACE)
  target_include_directories(${name} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${name} INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(${name} INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(${name} INTERFACE ${wxWidgets_LIBRARIES})
endfunction()

corv_add_wx_target(corv_wx core base)
corv_add_wx_target(corv_wx_net net core base)
corv_add_wx_target(corv_wx_html html core base)

# The toolkit's headers are most of what a window file compiles: the targets
# with many such files read them once, precompiled.
function(corv_precompile_wx target)
  target_precompile_headers(${target} PRIVATE
    <wx/wx.h> <wx/listctrl.h> <wx/notebook.h> <wx/clipbrd.h> <wx/artprov.h> <wx/print.h> <wx/splitter.h>
    <wx/display.h> <wx/evtloop.h> <wx/hyperlink.h>)
endfunction()
