# The Debian package, made by CPack's DEB generator from a build configured with
# -DZANTHOR_DEB=ON (./setup.sh deb does it all):
#   cmake -S . -B build-deb -DZANTHOR_DEB=ON -DZANTHOR_TESTS=OFF && cmake --build build-deb
#   cpack --config build-deb/CPackConfig.cmake -B build-deb   -> build-deb/zanthor_VERSION_amd64.deb
# The install layout is cmake/install.cmake's; this adds what a Debian package carries
# besides (copyright, changelog), the distribution's hardening flags, and the control fields.
if(NOT ZANTHOR_DEB)
  return()
endif()

# The shipped program is built with the compiler and linker flags the distribution builds
# its own packages with (hardening, build paths mapped away): the ones dpkg-buildpackage
# would pass, with every hardening feature.
find_program(ZANTHOR_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${ZANTHOR_DPKG_BUILDFLAGS} --get ${kind}
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(ZANTHOR_DEB_${kind} UNIX_COMMAND "${flags}")
endforeach()
foreach(target zanthor_core zanthor_sdl zanthor)
  target_compile_options(${target} PRIVATE ${ZANTHOR_DEB_CPPFLAGS} ${ZANTHOR_DEB_CXXFLAGS})
endforeach()
target_link_options(zanthor PRIVATE ${ZANTHOR_DEB_LDFLAGS})

# What Debian asks of every package besides the program: the copyright file as it is, the
# changelog compressed without a time stamp.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/deb/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/deb
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/data/deb/changelog > ${CMAKE_BINARY_DIR}/deb/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/data/deb/changelog
  COMMENT "Compressing the package's changelog")
add_custom_target(deb_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/deb/changelog.gz)
# The program without its symbols and the compiler's notes, stripped as dh_strip does.
install(CODE "execute_process(COMMAND ${CMAKE_STRIP} --remove-section=.comment --remove-section=.note
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZANTHOR_INSTALL_BINDIR}/zanthor\"
                      COMMAND_ERROR_IS_FATAL ANY)")
install(FILES data/deb/copyright ${CMAKE_BINARY_DIR}/deb/changelog.gz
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
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # zanthor_VERSION_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the program loads, as dpkg-shlibdeps finds them; the faces it draws
# its text in come from the fonts packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-urw-base35, fonts-ipafont-mincho, fonts-ipafont-gothic")
# FluidSynth is opened only for a player's soundfont (--soundfont), so it is no dependency.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libfluidsynth3, timgm6mb-soundfont | fluid-soundfont-gm")
set(CPACK_THREADS 0)
include(CPack)
