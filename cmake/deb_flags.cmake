# The distribution's build flags for every object of a Debian package's build (hardening,
# build paths mapped away, its optimisation and debugging information): the ones
# dpkg-buildpackage would pass, with every hardening feature. Included before any target.
#
# They are the flags of the package's architecture, which a cross build (arm64 on an amd64
# machine) takes from its compiler: ZANTHOR_DEB_ARCH is the Debian name of the machine the
# program is built for, as dpkg-architecture reads it from the compiler's target.
find_program(ZANTHOR_DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
execute_process(COMMAND ${CMAKE_COMMAND} -E env CC=${CMAKE_CXX_COMPILER}
                        ${ZANTHOR_DPKG_ARCHITECTURE} -qDEB_HOST_ARCH
                OUTPUT_VARIABLE ZANTHOR_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
find_program(ZANTHOR_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          DEB_HOST_ARCH=${ZANTHOR_DEB_ARCH} ${ZANTHOR_DPKG_BUILDFLAGS} --get ${kind}
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(ZANTHOR_DEB_${kind} UNIX_COMMAND "${flags}")
endforeach()
add_compile_options(${ZANTHOR_DEB_CPPFLAGS} ${ZANTHOR_DEB_CXXFLAGS})
add_link_options(${ZANTHOR_DEB_LDFLAGS})
# The build's own folder (generated headers, the compilers' working folders) mapped away too,
# also when it lies outside the sources; the layers' folders of links to the sources they
# stand for (cmake/layers.cmake). Of several maps, the compiler takes the last that matches.
add_compile_options(-ffile-prefix-map=${PROJECT_BINARY_DIR}=./build)
