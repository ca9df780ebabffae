# Run by cpack once the package is made (CPACK_POST_BUILD_SCRIPTS), with
# Debian's strip-nondeterminism: the .deb's ar members get fixed modes
# rather than the umask's, and the zip its members in name order rather than
# the order the disk lists them in, each with the time SOURCE_DATE_EPOCH and
# without the builder's user and group.
find_program(STRIP_NONDETERMINISM strip-nondeterminism)
if(NOT STRIP_NONDETERMINISM)
  message(FATAL_ERROR "packing needs strip-nondeterminism (Debian: strip-nondeterminism)")
endif()
foreach(package ${CPACK_PACKAGE_FILES})
  # A .deb is an ar archive; that normaliser is not on by default.
  if(package MATCHES "\\.deb$")
    set(type --normalizers=+ar --type ar)
  else()
    set(type --type zip)
  endif()
  execute_process(COMMAND ${STRIP_NONDETERMINISM} ${type} --timestamp $ENV{SOURCE_DATE_EPOCH} ${package}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip-nondeterminism could not normalise ${package}")
  endif()
endforeach()
