# The Windows build's programs run under Wine: one session (a private Xvfb and
# one wineserver on a prefix in the build tree, tools/wine-session.sh) for the
# whole test run, as the CTest fixture `wine`. WINE_RUN is the command that
# puts a Windows program into it; CMAKE_CROSSCOMPILING_EMULATOR is that
# command, so that add_test runs Windows targets there.
find_program(WINE_PROGRAM wine)
find_program(XVFB_PROGRAM Xvfb)
if(NOT WINE_PROGRAM OR NOT XVFB_PROGRAM)
  message(FATAL_ERROR "the Windows build's tests need Wine and Xvfb: `bash tools/install-deps.sh windows`")
endif()

set(WINE_SESSION ${CMAKE_SOURCE_DIR}/tools/wine-session.sh)
set(WINE_SESSION_DIR ${CMAKE_BINARY_DIR}/wine)
set(WINE_RUN ${WINE_SESSION} run ${WINE_SESSION_DIR})

add_test(NAME wine.start COMMAND ${WINE_SESSION} start ${WINE_SESSION_DIR})
add_test(NAME wine.stop COMMAND ${WINE_SESSION} stop ${WINE_SESSION_DIR})
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
