# The game for Windows (mingw-w64) and the browser (emscripten), over the libraries built
# from third_party/. The generators run on the build machine: tools/host builds them with the
# build machine's own compiler first.
include(ExternalProject)
set(ZANTHOR_HOST_TOOLS ${CMAKE_BINARY_DIR}/host-tools)
ExternalProject_Add(host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/host
  BINARY_DIR ${ZANTHOR_HOST_TOOLS}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  # Never the cross compiler: the build machine's own, whatever the environment says.
  CMAKE_CACHE_ARGS -DCMAKE_TOOLCHAIN_FILE:FILEPATH= -DCMAKE_CXX_COMPILER:FILEPATH=c++
  INSTALL_COMMAND ""
  BUILD_ALWAYS TRUE
  BUILD_BYPRODUCTS ${ZANTHOR_HOST_TOOLS}/gen_pictures ${ZANTHOR_HOST_TOOLS}/gen_sounds
                   ${ZANTHOR_HOST_TOOLS}/gen_icons)
# The data is made again when a generator changed: the programs' files are dependencies too
# (the target alone only orders the steps).
zanthor_generated_data(${ZANTHOR_HOST_TOOLS}/gen_pictures ${ZANTHOR_HOST_TOOLS}/gen_sounds
                       "host_tools;${ZANTHOR_HOST_TOOLS}/gen_pictures"
                       "host_tools;${ZANTHOR_HOST_TOOLS}/gen_sounds")

# The font files the game draws with, beside the program.
include(cmake/fonts.cmake)
add_dependencies(zanthor fonts)
if(WIN32)
  include(cmake/windows.cmake)
elseif(EMSCRIPTEN)
  include(cmake/web.cmake)
endif()
