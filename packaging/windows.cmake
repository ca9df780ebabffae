# The Windows build's package: `cpack -G ZIP` gives
# brevion-plenion-<version>-win64.zip, made for a double click: both programs
# with their scripts beside them, so that each starts in its own folder with
# its window, and README.txt and LICENSE.txt. The text files have Windows'
# line ends, which the Notepad of Windows before 10 needs.
install(TARGETS brevion plenion RUNTIME DESTINATION .)

# Made when configuring; an edit of a source configures again.
foreach(pair examples/brevion.lua:brevion.lua examples/plenion.lua:plenion.lua
             packaging/windows_readme.txt:README.txt packaging/copyright:LICENSE.txt)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 source)
  list(GET pair 1 name)
  set(source ${CMAKE_SOURCE_DIR}/${source})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${CMAKE_BINARY_DIR}/zip/${name} "${text}")
  install(FILES ${CMAKE_BINARY_DIR}/zip/${name} DESTINATION .)
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${package_name})
set(CPACK_PACKAGE_FILE_NAME ${WINDOWS_ZIP_NAME})
# The files sit at the zip's top, not in a folder named after it.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
