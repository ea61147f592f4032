# The Debian package, made by CPack's DEB generator from a build configured with
# -DZANTHOR_DEB=ON (./setup.sh deb does it all), which includes this file:
#   cmake -S . -B build-deb -DZANTHOR_DEB=ON -DZANTHOR_TESTS=OFF && cmake --build build-deb
#   cpack --config build-deb/CPackConfig.cmake -B build-deb   -> build-deb/zanthor_VERSION_amd64.deb
# or, cross-built for another architecture (./setup.sh deb arm64), the same with
# -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake -> zanthor_VERSION_arm64.deb
# The install layout is cmake/install.cmake's, built with the distribution's flags
# (cmake/deb_flags.cmake); this adds what a Debian package carries besides (copyright,
# changelog), the control fields, and the debugging symbols as a package of their own.
# What Debian asks of every package besides the program: the copyright file as it is, the
# changelog compressed without a time stamp.
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/deb/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/deb
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/data/deb/changelog > ${PROJECT_BINARY_DIR}/deb/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/data/deb/changelog
  COMMENT "Compressing the package's changelog")
add_custom_target(deb_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/deb/changelog.gz)
install(FILES data/deb/copyright ${PROJECT_BINARY_DIR}/deb/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zanthor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zanthor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "ZANTHOR developers <dev@zanthor.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade shooter whose one shot bursts ahead of the ship")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Steer a small ship in eight directions over a playfield of drifting enemies
that fire aimed bullets, and throw your one shot: it always bursts 128 pixels
ahead of the ship. Fifty stages, a soul that destroys enemies in a growing
chain, a reflector that turns every enemy and bullet around, and a high score
kept between games.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # zanthor_VERSION_ARCH.deb
# The architecture the program is built for (cmake/deb_flags.cmake), not necessarily this
# machine's.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ZANTHOR_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the program loads, as dpkg-shlibdeps finds them; the faces it draws
# its text in come from the fonts packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_CROSSCOMPILING)
  # dpkg-shlibdeps, run by cpack, looks for the libraries in the package architecture's
  # folders and reads the program with that architecture's objdump when told which it is.
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/deb/cpack_host_arch.cmake)
  file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "set(ENV{DEB_HOST_ARCH} ${ZANTHOR_DEB_ARCH})\n")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-urw-base35, fonts-ipafont-mincho, fonts-ipafont-gothic")
# FluidSynth is opened only for a player's soundfont (--soundfont), so it is no dependency.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libfluidsynth3, timgm6mb-soundfont | fluid-soundfont-gm")
# The program is stripped as dh_strip does, its debugging information kept in a package of its
# own beside the game's: zanthor-dbgsym_VERSION_ARCH.deb (cmake/deb_dbgsym.cmake).
# (The target's own binutils: CMake names them after a cross compiler.)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_dbgsym.cmake)
set(CPACK_ZANTHOR_PROGRAM usr/${ZANTHOR_INSTALL_BINDIR}/zanthor)
set(CPACK_ZANTHOR_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_ZANTHOR_STRIP ${CMAKE_STRIP})
set(CPACK_ZANTHOR_READELF ${CMAKE_READELF})
set(CPACK_THREADS 0)
include(CPack)
