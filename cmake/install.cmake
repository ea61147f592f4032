# Installation: the program, its generated pictures, sounds and tune, a menu entry with its
# icons, the AppStream metadata and the manual page. Two layouts:
#   cmake --install build            bin/zanthor and share/zanthor/ under the prefix
#   -DZANTHOR_DEB=ON, then cpack     Debian's layout for games: /usr/games/zanthor and
#                                    /usr/share/games/zanthor/ (cmake/deb.cmake)
# The installed program finds its data in that folder (ZANTHOR_INSTALLED_DATA_DIR, set in the
# top CMakeLists.txt, besides ../share/zanthor next to it) and keeps its record in the user's
# data folder.

# The menu icon at every size the desktop asks for, each drawn at its size from the ship art
# (and data/zanthor.svg, the same ship as shapes, for any other size).
set(ZANTHOR_ICON_SIZES 16 24 32 48 64 128 256)
set(ZANTHOR_ICONS)
foreach(size IN LISTS ZANTHOR_ICON_SIZES)
  list(APPEND ZANTHOR_ICONS ${PROJECT_BINARY_DIR}/icons/zanthor-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${ZANTHOR_ICONS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons
  COMMAND ${ZANTHOR_GEN_ICONS} ${PROJECT_BINARY_DIR}/icons ${ZANTHOR_ICON_SIZES}
  DEPENDS ${ZANTHOR_GEN_ICONS_DEPENDS}
  COMMENT "Drawing the menu icons")
# The manual page, compressed as the distribution keeps them.
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/zanthor.6.gz
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/data/zanthor.6 > ${PROJECT_BINARY_DIR}/zanthor.6.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/data/zanthor.6
  COMMENT "Compressing the manual page")
add_custom_target(menu_icons ALL DEPENDS ${ZANTHOR_ICONS} ${PROJECT_BINARY_DIR}/zanthor.6.gz)

# A picture of play for the AppStream metadata (its URL is where a release puts it), taken by
# the program itself (so not in a cross build):
#   cmake --build build --target screenshot    writes build/screenshot/play.png
if(NOT CMAKE_CROSSCOMPILING)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/screenshot/play.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/screenshot
    COMMAND zanthor --headless --input ${PROJECT_SOURCE_DIR}/data/screenshot-keys.txt
            --screenshot 264:${PROJECT_BINARY_DIR}/screenshot/play.png
    DEPENDS zanthor pictures sounds ${PROJECT_SOURCE_DIR}/data/screenshot-keys.txt
    COMMENT "Taking the screenshot of play")
  add_custom_target(screenshot DEPENDS ${PROJECT_BINARY_DIR}/screenshot/play.png)
endif()

install(TARGETS zanthor RUNTIME DESTINATION ${ZANTHOR_INSTALL_BINDIR})
# Every picture, sound and the tune: an installation without one of them cannot play.
list(TRANSFORM ZANTHOR_DATA_FILES PREPEND ${PROJECT_BINARY_DIR}/ OUTPUT_VARIABLE data_files)
install(FILES ${data_files} DESTINATION ${ZANTHOR_INSTALL_DATADIR})
unset(data_files)
install(FILES data/zanthor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS ZANTHOR_ICON_SIZES)
  install(FILES ${PROJECT_BINARY_DIR}/icons/zanthor-${size}.png RENAME zanthor.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES data/zanthor.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/invalid.zanthor.Zanthor.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_BINARY_DIR}/zanthor.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
