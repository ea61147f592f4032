# The game in the browser and in Node.js, built with emscripten (included from
# cmake/cross.cmake). Two programs of the same objects:
#   zanthor.js + zanthor.wasm + zanthor.data  the page's program (index.html): the game's own
#       frame loop, whose sleeps yield to the browser (ASYNCIFY), the pictures, sounds, tune
#       and font files in its package under /zanthor, the record in the page's IndexedDB
#       storage under /persist (packaging/web/web_pre.js)
#   zanthor-headless.js + .wasm               the same game for Node.js, with the machine's
#       own files (NODERAWFS), for headless runs: node zanthor-headless.js --headless ...
# The page itself is ours (packaging/web/index.html and page.js): emcc's own shell page at
# -O2 goes through an HTML minifier that fails with emscripten 3.1.6.
set(ZANTHOR_WEB_SOURCE ${CMAKE_SOURCE_DIR}/packaging/web)

# The game ends a session by throwing (ProgramEnd, RuntimeFault): emscripten's C++ exceptions,
# off by default, are caught here as on the desktop.
# WebAssembly's 128-bit vectors (as FreeType's build has them, cmake/third_party.cmake): the
# synthesizer's and the drawing's vector code runs as vectors, not lane by lane.
foreach(target zanthor_core zanthor_sdl zanthor_app zanthor)
  target_compile_options(${target} PRIVATE -sDISABLE_EXCEPTION_CATCHING=0 -msimd128)
endforeach()

# Both: memory grows as the game needs it (the pictures alone take a few megabytes), and
# main()'s end or the game's Esc end the program, with its status, as on the desktop.
set(web_link -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sDISABLE_EXCEPTION_CATCHING=0)

# What the page calls in its program (src/platform/sdl/page_calls_web.cpp): the scale rule
# and the input SDL does not hear of itself. Named here, they are linked in and exported.
target_sources(zanthor_sdl PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/sdl/page_calls_web.cpp)

# --- The page's program. ---
# What goes into its package: the generated data and the fonts' folder (with their licences).
set(web_data vorx.bmp vorxm.bmp back.bmp black.bmp zanthor-icon.bmp Extend.wav bomb.wav
             shot.wav soul.wav bgm.mid)
set(web_package "")
foreach(name IN LISTS web_data)
  # (SHELL: keeps CMake from folding the repeated option into one)
  list(APPEND web_package "SHELL:--preload-file ${CMAKE_BINARY_DIR}/${name}@/zanthor/${name}")
endforeach()
list(APPEND web_package "SHELL:--preload-file ${ZANTHOR_FONT_FOLDER}@/zanthor/fonts")
# ASYNCIFY: SDL_Delay (the frame loop's waits, the title's wait for a key) becomes
# emscripten_sleep, which unwinds the program's stack to the browser's event loop and winds
# it up again when the time is over. Its stack of saved frames must hold the deepest sleep's
# (a frame's wait, seen from main()).
# SDL's sound calls two functions of emscripten's JavaScript library that nothing else pulls
# in (packaging/web/sdl_deps.js).
target_link_options(zanthor PRIVATE ${web_link} -sENVIRONMENT=web -sASYNCIFY
  "SHELL:--js-library ${ZANTHOR_WEB_SOURCE}/sdl_deps.js"
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=zanthor_sdl_audio_needs
  -sASYNCIFY_STACK_SIZE=65536 -lidbfs.js -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['FS']"
  "-sEXPORTED_FUNCTIONS=['_main','_zanthor_fit_picture','_zanthor_touch_keys','_zanthor_gamepad','_zanthor_type_character','_zanthor_press_key']"
  "SHELL:--pre-js ${ZANTHOR_WEB_SOURCE}/web_pre.js" ${web_package})
set_property(TARGET zanthor APPEND PROPERTY LINK_DEPENDS ${ZANTHOR_WEB_SOURCE}/web_pre.js
             ${ZANTHOR_WEB_SOURCE}/sdl_deps.js
             ${ZANTHOR_FONT_FILES})
foreach(name IN LISTS web_data)
  set_property(TARGET zanthor APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/${name})
endforeach()
add_dependencies(zanthor pictures sounds fonts)

# --- The page: index.html with its script, manifest, service worker and the game's icons
# (192 and 512 pixels, and one for launchers that cut it to their own shape), each named by
# the build (cmake/web_site.cmake). ---
set(web_icons ${CMAKE_BINARY_DIR}/zanthor-32.png ${CMAKE_BINARY_DIR}/zanthor-192.png
              ${CMAKE_BINARY_DIR}/zanthor-512.png ${CMAKE_BINARY_DIR}/zanthor-maskable-512.png)
add_custom_command(
  OUTPUT ${web_icons}
  COMMAND ${ZANTHOR_HOST_TOOLS}/gen_icons ${CMAKE_BINARY_DIR} 32 192 512
  COMMAND ${ZANTHOR_HOST_TOOLS}/gen_icons --maskable ${CMAKE_BINARY_DIR} 512
  DEPENDS host_tools ${ZANTHOR_HOST_TOOLS}/gen_icons
  COMMENT "The page's icons"
  VERBATIM)
set(web_templates index.html page.js sw.js manifest.webmanifest)
set(web_page "")
set(web_sources "")
foreach(name IN LISTS web_templates)
  list(APPEND web_page ${CMAKE_BINARY_DIR}/${name})
  list(APPEND web_sources ${ZANTHOR_WEB_SOURCE}/${name})
endforeach()
add_custom_command(
  OUTPUT ${web_page} ${CMAKE_BINARY_DIR}/site-build.txt
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${ZANTHOR_WEB_SOURCE} -DSITE=${CMAKE_BINARY_DIR}
          -P ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  DEPENDS ${web_sources} ${web_icons} $<TARGET_FILE:zanthor> ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  COMMENT "The page, named by its build"
  VERBATIM)
add_custom_target(web_page ALL DEPENDS ${web_page})
add_dependencies(web_page zanthor)

# --- The same game for Node.js: the machine's files, no canvas (SDL's text painter only,
# for the screenshots). WASM_ASYNC_COMPILATION=0: emscripten 3.1.6 would load the .wasm with
# Node's fetch(), which cannot read a file's path; compiled at start-up, it is read from the
# disk. Its fonts are the `fonts` folder beside it. ---
add_executable(zanthor-headless src/main.cpp)
target_link_libraries(zanthor-headless PRIVATE zanthor_app)
target_compile_options(zanthor-headless PRIVATE ${ZANTHOR_WARNINGS} -sDISABLE_EXCEPTION_CATCHING=0
                       -msimd128)
target_link_options(zanthor-headless PRIVATE ${web_link} -sENVIRONMENT=node -sNODERAWFS=1
  -sWASM_ASYNC_COMPILATION=0 "SHELL:--pre-js ${ZANTHOR_WEB_SOURCE}/node_pre.js")
set_property(TARGET zanthor-headless APPEND PROPERTY LINK_DEPENDS
             ${ZANTHOR_WEB_SOURCE}/node_pre.js)
add_dependencies(zanthor-headless pictures sounds fonts)
unset(web_link)
unset(web_data)
unset(web_package)
unset(web_page)
unset(web_icons)
unset(web_templates)
unset(web_sources)
