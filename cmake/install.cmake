# Installation: the program in bin/, its generated pictures, sounds and tune in
# share/zanthor/, a menu entry and its icon. The installed program finds its data there and
# keeps its record in the user's data folder.
add_executable(icon_png tools/install/icon_png.cpp src/platform/bmp.cpp src/platform/png.cpp)
target_include_directories(icon_png PRIVATE src)
target_link_libraries(icon_png PRIVATE ZLIB::ZLIB)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/zanthor.png
  COMMAND icon_png ${CMAKE_BINARY_DIR}/zanthor-icon.bmp ${CMAKE_BINARY_DIR}/zanthor.png
  DEPENDS icon_png ${CMAKE_BINARY_DIR}/zanthor-icon.bmp
  COMMENT "Making the menu icon")
add_custom_target(menu_icon ALL DEPENDS ${CMAKE_BINARY_DIR}/zanthor.png)
add_dependencies(menu_icon pictures)

install(TARGETS zanthor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(ZANTHOR_DATA_FILES vorx.bmp vorxm.bmp back.bmp black.bmp zanthor-icon.bmp
    Extend.wav bomb.wav shot.wav soul.wav bgm.mid)
foreach(f IN LISTS ZANTHOR_DATA_FILES)
  install(FILES ${CMAKE_BINARY_DIR}/${f} DESTINATION ${CMAKE_INSTALL_DATADIR}/zanthor OPTIONAL)
endforeach()
install(FILES data/zanthor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/zanthor.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
