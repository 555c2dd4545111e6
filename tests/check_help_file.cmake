# Checks that the built help file holds every topic page at its root, under the
# exact name the program asks the viewer for.
execute_process(COMMAND ${CHMLS} -n list ${CHM} OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot list ${CHM}")
endif()
foreach(page "Corvane Manager - Registration List.htm" "Corvane Manager - Options.htm"
             "Corvane Manager - Note.htm" "Corvane Manager - E-mail.htm" "Corvane Manager.htm")
  string(FIND "${listing}" "\n/${page}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${CHM} lacks the page \"${page}\":\n${listing}")
  endif()
endforeach()
