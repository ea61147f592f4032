# Our generators of the game's pictures, sounds and tune, and the build steps that run them.
# Used by the top project and, for a cross build, by tools/host (the same generators built
# for the build machine).

# The generator programs, from the sources under ZANTHOR_SOURCE_ROOT.
function(zanthor_generators)
  set(root ${ZANTHOR_SOURCE_ROOT})
  file(GLOB picture_sources CONFIGURE_DEPENDS ${root}/tools/pictures/*.cpp)
  add_executable(gen_pictures ${picture_sources} ${root}/src/platform/bmp.cpp
                              ${root}/src/platform/files_posix.cpp)
  target_include_directories(gen_pictures PRIVATE ${root}/src)
  target_compile_options(gen_pictures PRIVATE ${ZANTHOR_WARNINGS})
  file(GLOB sound_sources CONFIGURE_DEPENDS ${root}/tools/sounds/*.cpp)
  add_executable(gen_sounds ${sound_sources})
  target_compile_options(gen_sounds PRIVATE ${ZANTHOR_WARNINGS})
endfunction()

# The pictures, sounds and tune, written next to the executable: the targets `pictures` and
# `sounds`, made by the two programs given (each also a dependency of its step).
function(zanthor_generated_data pictures_program sounds_program pictures_depends sounds_depends)
  set(pictures
    ${CMAKE_BINARY_DIR}/vorx.bmp ${CMAKE_BINARY_DIR}/vorxm.bmp
    ${CMAKE_BINARY_DIR}/back.bmp ${CMAKE_BINARY_DIR}/black.bmp
    ${CMAKE_BINARY_DIR}/zanthor-icon.bmp)
  add_custom_command(
    OUTPUT ${pictures}
    COMMAND ${pictures_program} ${CMAKE_BINARY_DIR}
    DEPENDS ${pictures_depends}
    COMMENT "Drawing the pictures")
  add_custom_target(pictures ALL DEPENDS ${pictures})
  set(sounds
    ${CMAKE_BINARY_DIR}/Extend.wav ${CMAKE_BINARY_DIR}/bomb.wav
    ${CMAKE_BINARY_DIR}/shot.wav ${CMAKE_BINARY_DIR}/soul.wav
    ${CMAKE_BINARY_DIR}/bgm.mid)
  add_custom_command(
    OUTPUT ${sounds}
    COMMAND ${sounds_program} ${CMAKE_BINARY_DIR}
    DEPENDS ${sounds_depends}
    COMMENT "Making the sounds and the tune")
  add_custom_target(sounds ALL DEPENDS ${sounds})
  add_dependencies(zanthor pictures sounds)
endfunction()
