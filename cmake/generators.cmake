# Our generators of the game's pictures, sounds, tune and icons, and the build steps that run
# them. Used by the top project and, for a cross build, by tools/host (the same generators
# built for the build machine: cmake/host_tools.cmake).

# The generator programs gen_pictures, gen_sounds and gen_icons, from the sources under
# ZANTHOR_SOURCE_ROOT. They read and write files with the game's own BMP and PNG code.
function(zanthor_generators)
  set(root ${ZANTHOR_SOURCE_ROOT})
  find_package(ZLIB REQUIRED)
  # The art the pictures and the icons are drawn from.
  set(art_sources art.cpp backdrop.cpp sprites_effects.cpp sprites_enemies.cpp
                  sprites_player.cpp)
  list(TRANSFORM art_sources PREPEND ${root}/tools/pictures/)
  add_executable(gen_pictures ${root}/tools/pictures/gen_pictures.cpp ${art_sources}
                              ${root}/src/platform/media/bmp.cpp
                              ${root}/src/platform/system/files_posix.cpp)
  target_include_directories(gen_pictures PRIVATE ${root}/src)
  target_link_libraries(gen_pictures PRIVATE zanthor_warnings)
  add_executable(gen_sounds ${root}/tools/sounds/gen_sounds.cpp ${root}/tools/sounds/effects.cpp
                            ${root}/tools/sounds/tune.cpp)
  target_link_libraries(gen_sounds PRIVATE zanthor_warnings)
  # The menu and program icons at every size, each drawn at its size from the ship art.
  add_executable(gen_icons ${root}/tools/install/gen_icons.cpp ${art_sources}
                           ${root}/src/platform/media/png.cpp
                           ${root}/src/platform/system/files_posix.cpp
                           ${root}/src/platform/system/output_file.cpp)
  target_include_directories(gen_icons PRIVATE ${root}/src ${root}/tools/pictures)
  target_link_libraries(gen_icons PRIVATE ZLIB::ZLIB zanthor_warnings)
endfunction()

# The pictures, sounds and tune, written next to the executable: the targets `pictures` and
# `sounds`, made by ZANTHOR_GEN_PICTURES and ZANTHOR_GEN_SOUNDS (each step also depends on
# ZANTHOR_GEN_*_DEPENDS: the program's target, and for a cross build its file).
set(ZANTHOR_PICTURE_FILES vorx.bmp vorxm.bmp back.bmp black.bmp zanthor-icon.bmp)
set(ZANTHOR_SOUND_FILES Extend.wav bomb.wav shot.wav soul.wav bgm.mid)
set(ZANTHOR_DATA_FILES ${ZANTHOR_PICTURE_FILES} ${ZANTHOR_SOUND_FILES})
function(zanthor_generated_data)
  list(TRANSFORM ZANTHOR_PICTURE_FILES PREPEND ${PROJECT_BINARY_DIR}/ OUTPUT_VARIABLE pictures)
  add_custom_command(
    OUTPUT ${pictures}
    COMMAND ${ZANTHOR_GEN_PICTURES} ${PROJECT_BINARY_DIR}
    DEPENDS ${ZANTHOR_GEN_PICTURES_DEPENDS}
    COMMENT "Drawing the pictures")
  add_custom_target(pictures ALL DEPENDS ${pictures})
  list(TRANSFORM ZANTHOR_SOUND_FILES PREPEND ${PROJECT_BINARY_DIR}/ OUTPUT_VARIABLE sounds)
  add_custom_command(
    OUTPUT ${sounds}
    COMMAND ${ZANTHOR_GEN_SOUNDS} ${PROJECT_BINARY_DIR}
    DEPENDS ${ZANTHOR_GEN_SOUNDS_DEPENDS}
    COMMENT "Making the sounds and the tune")
  add_custom_target(sounds ALL DEPENDS ${sounds})
  add_dependencies(zanthor pictures sounds)
endfunction()
