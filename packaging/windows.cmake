# The Windows build's package: `cpack -G ZIP` gives
# lua-window-programs-<version>-win64.zip with both programs at its top, the
# examples beside them, the README and the copyright file.
install(TARGETS brevion plenion RUNTIME DESTINATION .)
install(FILES examples/brevion.lua examples/plenion.lua DESTINATION examples)
install(FILES README.md packaging/copyright DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${package_name})
set(CPACK_PACKAGE_FILE_NAME ${package_name}-${PROJECT_VERSION}-win64)
# The files sit at the zip's top, not in a folder named after it.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
