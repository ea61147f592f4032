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
set(ZANTHOR_WEB_SOURCE ${PROJECT_SOURCE_DIR}/packaging/web)

# Both: memory grows as the game needs it (the pictures alone take a few megabytes), and
# main()'s end or the game's Esc end the program, with its status, as on the desktop.
set(web_link -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sDISABLE_EXCEPTION_CATCHING=0)

# --- The page's program. ---
# What goes into its package: the generated data and the fonts' folder (with their licences).
set(web_package "")
foreach(name IN LISTS ZANTHOR_DATA_FILES)
  # (SHELL: keeps CMake from folding the repeated option into one)
  list(APPEND web_package "SHELL:--preload-file ${PROJECT_BINARY_DIR}/${name}@/zanthor/${name}")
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
  # What the page calls in its program (src/platform/sdl/page_calls_web.cpp): the scale rule
  # and the input SDL does not hear of itself. Named here, they are linked in and exported.
  "-sEXPORTED_FUNCTIONS=['_main','_zanthor_fit_picture','_zanthor_touch_keys','_zanthor_gamepad','_zanthor_type_character','_zanthor_press_key']"
  "SHELL:--pre-js ${ZANTHOR_WEB_SOURCE}/web_pre.js" ${web_package})
set_property(TARGET zanthor APPEND PROPERTY LINK_DEPENDS ${ZANTHOR_WEB_SOURCE}/web_pre.js
             ${ZANTHOR_WEB_SOURCE}/sdl_deps.js
             ${ZANTHOR_FONT_FILES})
foreach(name IN LISTS ZANTHOR_DATA_FILES)
  set_property(TARGET zanthor APPEND PROPERTY LINK_DEPENDS ${PROJECT_BINARY_DIR}/${name})
endforeach()
add_dependencies(zanthor pictures sounds fonts)

# --- The page: index.html with its script, manifest, service worker and the game's icons
# (192 and 512 pixels, and one for launchers that cut it to their own shape), each named by
# the build (cmake/web_site.cmake). Every file of the page is in web_page: the site's list
# below is made of it. ---
set(web_icons ${PROJECT_BINARY_DIR}/zanthor-32.png ${PROJECT_BINARY_DIR}/zanthor-192.png
              ${PROJECT_BINARY_DIR}/zanthor-512.png ${PROJECT_BINARY_DIR}/zanthor-maskable-512.png)
add_custom_command(
  OUTPUT ${web_icons}
  COMMAND ${ZANTHOR_GEN_ICONS} ${PROJECT_BINARY_DIR} 32 192 512
  COMMAND ${ZANTHOR_GEN_ICONS} --maskable ${PROJECT_BINARY_DIR} 512
  DEPENDS ${ZANTHOR_GEN_ICONS_DEPENDS}
  COMMENT "The page's icons"
  VERBATIM)
set(web_templates index.html page.js sw.js manifest.webmanifest)
set(web_named "")
set(web_sources "")
foreach(name IN LISTS web_templates)
  list(APPEND web_named ${PROJECT_BINARY_DIR}/${name})
  list(APPEND web_sources ${ZANTHOR_WEB_SOURCE}/${name})
endforeach()
add_custom_command(
  OUTPUT ${web_named} ${PROJECT_BINARY_DIR}/site-build.txt
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${ZANTHOR_WEB_SOURCE} -DSITE=${PROJECT_BINARY_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/web_site.cmake
  DEPENDS ${web_sources} ${web_icons} $<TARGET_FILE:zanthor> ${PROJECT_SOURCE_DIR}/cmake/web_site.cmake
  COMMENT "The page, named by its build"
  VERBATIM)
set(web_page ${web_named} ${web_icons})
add_custom_target(web_page ALL DEPENDS ${web_page})
add_dependencies(web_page zanthor)

# --- The site: the names of its files in build-web/, one a line (site-files.txt), the page's
# and the program's. The build folder holds much else (CMakeCache.txt, Makefiles, libraries,
# the Node.js program): tools/web/serve.py serves what this list names and nothing more, and
# it is what to copy to another web server. ---
set(web_site zanthor.js zanthor.wasm zanthor.data)
foreach(file IN LISTS web_page)
  get_filename_component(name ${file} NAME)
  list(APPEND web_site ${name})
endforeach()
list(SORT web_site)
list(JOIN web_site "\n" web_site)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/site-files.txt CONTENT "${web_site}\n")
unset(web_site)

# --- The same game for Node.js: the machine's files, no canvas (SDL's text painter only,
# for the screenshots). WASM_ASYNC_COMPILATION=0: emscripten 3.1.6 would load the .wasm with
# Node's fetch(), which cannot read a file's path; compiled at start-up, it is read from the
# disk. Its fonts are the `fonts` folder beside it. ---
add_executable(zanthor-headless src/app/main.cpp)
target_link_libraries(zanthor-headless PRIVATE zanthor_app zanthor_warnings)
target_link_options(zanthor-headless PRIVATE ${web_link} -sENVIRONMENT=node -sNODERAWFS=1
  -sWASM_ASYNC_COMPILATION=0 "SHELL:--pre-js ${ZANTHOR_WEB_SOURCE}/node_pre.js")
set_property(TARGET zanthor-headless APPEND PROPERTY LINK_DEPENDS
             ${ZANTHOR_WEB_SOURCE}/node_pre.js)
add_dependencies(zanthor-headless pictures sounds fonts)
unset(web_link)
unset(web_package)
unset(web_page)
unset(web_icons)
unset(web_templates)
unset(web_named)
unset(web_sources)
