# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): the one time of
# every file in the package, SOURCE_DATE_EPOCH. One given in the environment
# is kept; otherwise it is the time of the source tree's last commit, or, in
# a tree that is not a git checkout of its own (an unpacked archive), the
# date of the changelog's top entry.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()

# The tree's own checkout only: a tree unpacked inside another repository
# would otherwise take that repository's last commit.
execute_process(
  COMMAND git -C ${CPACK_PACKAGE_SOURCE_TREE} rev-parse --show-toplevel
  OUTPUT_VARIABLE checkout
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE no_checkout)
file(REAL_PATH ${CPACK_PACKAGE_SOURCE_TREE} source_tree)
if(NOT no_checkout AND checkout STREQUAL source_tree)
  execute_process(
    COMMAND git -C ${CPACK_PACKAGE_SOURCE_TREE} log -1 --format=%ct
    OUTPUT_VARIABLE epoch
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()

if(NOT epoch MATCHES "^[0-9]+$")
  # The trailer line ends in an RFC 5322 date: " -- Name <address>  Thu, 24 Dec 2026 02:00:00 +0000".
  file(STRINGS ${CPACK_PACKAGE_SOURCE_TREE}/packaging/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^.*>  " "" date "${trailer}")
  execute_process(
    COMMAND date -u -d "${date}" +%s
    OUTPUT_VARIABLE epoch
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE no_date)
  if(no_date OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no SOURCE_DATE_EPOCH: no git checkout, and no date in packaging/changelog's '${trailer}'")
  endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
