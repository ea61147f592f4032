# A cross build's generators: tools/host builds them with the build machine's own compiler
# first, as a project of its own, and the cross build runs them from there.
include(ExternalProject)
set(ZANTHOR_HOST_TOOLS ${PROJECT_BINARY_DIR}/host-tools)
ExternalProject_Add(host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/host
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
foreach(tool pictures sounds icons)
  string(TOUPPER ${tool} name)
  set(ZANTHOR_GEN_${name} ${ZANTHOR_HOST_TOOLS}/gen_${tool})
  set(ZANTHOR_GEN_${name}_DEPENDS host_tools ${ZANTHOR_HOST_TOOLS}/gen_${tool})
endforeach()
