# The Lua 5.4 library as one target, `lua`, for the reader to link. On Linux it
# is Debian's static library, or its shared one with USE_SHARED_LIBRARIES; for
# Windows it is compiled here from the Lua source tree in LUA_SOURCE_DIR
# (Debian's, patches applied, unpacked by `tools/install-deps.sh windows`; any
# Lua 5.4 tree elsewhere).
add_library(lua INTERFACE)
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LUA REQUIRED lua5.4)
  target_include_directories(lua SYSTEM INTERFACE ${LUA_INCLUDE_DIRS})
  if(USE_SHARED_LIBRARIES)
    target_link_libraries(lua INTERFACE ${LUA_LINK_LIBRARIES})
  else()
    find_library(LUA_STATIC_LIBRARY NAMES liblua5.4.a REQUIRED)
    target_link_libraries(lua INTERFACE ${LUA_STATIC_LIBRARY} m ${CMAKE_DL_LIBS})
  endif()
  return()
endif()

set(LUA_SOURCE_DIR /usr/local/src/lua5.4 CACHE PATH "A Lua 5.4 source tree (the directory holding src/)")
if(NOT EXISTS ${LUA_SOURCE_DIR}/src/lua.h)
  message(FATAL_ERROR "no Lua source in LUA_SOURCE_DIR (${LUA_SOURCE_DIR}): `bash tools/install-deps.sh windows` "
                      "unpacks Debian's there, or point LUA_SOURCE_DIR at any Lua 5.4 source tree")
endif()
file(STRINGS ${LUA_SOURCE_DIR}/src/lua.h lua_version_line REGEX "^#define LUA_VERSION_MINOR")
if(NOT lua_version_line MATCHES "\"4\"")
  message(FATAL_ERROR "${LUA_SOURCE_DIR} is not Lua 5.4: ${lua_version_line}")
endif()

# The library's files alone: lua.c and luac.c are the interpreter and compiler.
set(lua_files
  lapi lcode lctype ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser lstate lstring ltable ltm
  lundump lvm lzio lauxlib lbaselib lcorolib ldblib liolib lmathlib loadlib loslib lstrlib ltablib lutf8lib linit)
list(TRANSFORM lua_files PREPEND ${LUA_SOURCE_DIR}/src/)
list(TRANSFORM lua_files APPEND .c)
add_library(lua_library STATIC ${lua_files})
# Lua's own code, built as its makefile builds it: our warnings are not its.
set_target_properties(lua_library PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
target_include_directories(lua_library SYSTEM PUBLIC ${LUA_SOURCE_DIR}/src)
target_link_libraries(lua INTERFACE lua_library)
