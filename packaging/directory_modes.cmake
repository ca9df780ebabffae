# Run by cpack once the files are staged and before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): the directories that the install made are
# rwxr-xr-x whatever the builder's umask, which mkdir applies to the modes
# that the install asks for.
file(GLOB_RECURSE staged LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(path ${staged})
  if(IS_DIRECTORY ${path} AND NOT IS_SYMLINK ${path})
    file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                   WORLD_EXECUTE)
  endif()
endforeach()
