# Installation: the program, its generated pictures, sounds and tune, a menu entry with its
# icons, the AppStream metadata and the manual page. Two layouts:
#   cmake --install build            bin/zanthor and share/zanthor/ under the prefix
#   -DZANTHOR_DEB=ON, then cpack     Debian's layout for games: /usr/games/zanthor and
#                                    /usr/share/games/zanthor/ (cmake/deb.cmake)
# The installed program finds its data in that folder (ZANTHOR_INSTALLED_DATA_DIR, besides
# ../share/zanthor next to it) and keeps its record in the user's data folder.
include(GNUInstallDirs)
option(ZANTHOR_DEB "Lay the installation out for the Debian package (see cmake/deb.cmake)" OFF)
if(ZANTHOR_DEB)
  set(ZANTHOR_INSTALL_BINDIR games)
  set(ZANTHOR_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/games/zanthor)
  set(ZANTHOR_INSTALLED_DATA_DIR /usr/${ZANTHOR_INSTALL_DATADIR})  # the package's prefix
else()
  set(ZANTHOR_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(ZANTHOR_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/zanthor)
  set(ZANTHOR_INSTALLED_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/zanthor)
endif()
target_compile_definitions(zanthor_app PRIVATE
  ZANTHOR_INSTALLED_DATA_DIR="${ZANTHOR_INSTALLED_DATA_DIR}")

# The menu icon at every size the desktop asks for, each drawn at its size from the ship art
# (and data/zanthor.svg, the same ship as shapes, for any other size).
set(ZANTHOR_ICON_SIZES 16 24 32 48 64 128 256)
file(GLOB ZANTHOR_ICON_ART_SOURCES CONFIGURE_DEPENDS tools/pictures/*.cpp)
list(FILTER ZANTHOR_ICON_ART_SOURCES EXCLUDE REGEX "/gen_pictures\\.cpp$")
add_executable(gen_icons tools/install/gen_icons.cpp ${ZANTHOR_ICON_ART_SOURCES}
                         src/platform/png.cpp src/platform/files_posix.cpp)
target_include_directories(gen_icons PRIVATE src tools/pictures)
target_link_libraries(gen_icons PRIVATE ZLIB::ZLIB)
target_compile_options(gen_icons PRIVATE ${ZANTHOR_WARNINGS})
set(ZANTHOR_ICONS)
foreach(size IN LISTS ZANTHOR_ICON_SIZES)
  list(APPEND ZANTHOR_ICONS ${CMAKE_BINARY_DIR}/icons/zanthor-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${ZANTHOR_ICONS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
  COMMAND gen_icons ${CMAKE_BINARY_DIR}/icons ${ZANTHOR_ICON_SIZES}
  DEPENDS gen_icons
  COMMENT "Drawing the menu icons")
# The manual page, compressed as the distribution keeps them.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/zanthor.6.gz
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/data/zanthor.6 > ${CMAKE_BINARY_DIR}/zanthor.6.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/data/zanthor.6
  COMMENT "Compressing the manual page")
add_custom_target(menu_icons ALL DEPENDS ${ZANTHOR_ICONS} ${CMAKE_BINARY_DIR}/zanthor.6.gz)

# A picture of play for the AppStream metadata (its URL is where a release puts it):
#   cmake --build build --target screenshot    writes build/screenshot/play.png
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/screenshot/play.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/screenshot
  COMMAND zanthor --headless --input ${CMAKE_SOURCE_DIR}/data/screenshot-keys.txt
          --screenshot 264:${CMAKE_BINARY_DIR}/screenshot/play.png
  DEPENDS zanthor pictures sounds ${CMAKE_SOURCE_DIR}/data/screenshot-keys.txt
  COMMENT "Taking the screenshot of play")
add_custom_target(screenshot DEPENDS ${CMAKE_BINARY_DIR}/screenshot/play.png)

install(TARGETS zanthor RUNTIME DESTINATION ${ZANTHOR_INSTALL_BINDIR})
set(ZANTHOR_DATA_FILES vorx.bmp vorxm.bmp back.bmp black.bmp zanthor-icon.bmp
    Extend.wav bomb.wav shot.wav soul.wav bgm.mid)
foreach(f IN LISTS ZANTHOR_DATA_FILES)
  install(FILES ${CMAKE_BINARY_DIR}/${f} DESTINATION ${ZANTHOR_INSTALL_DATADIR} OPTIONAL)
endforeach()
install(FILES data/zanthor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS ZANTHOR_ICON_SIZES)
  install(FILES ${CMAKE_BINARY_DIR}/icons/zanthor-${size}.png RENAME zanthor.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES data/zanthor.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/invalid.zanthor.Zanthor.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/zanthor.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
