# SDL2, SDL2_ttf, FreeType and zlib built from the release archives in third_party/, for the
# targets that have no system packages of them: Windows (mingw-w64) and the browser
# (emscripten). The Linux build links the system's packages instead and never reads this file.
#
# Configure time: each archive's SHA-256 is checked against the table below, and the archive is
# unpacked into <build>/third_party/src (once; again only when the archive itself changes).
# Build time: each library is configured, built and installed as an ExternalProject, with the
# same tool chain as the game, into <build>/third_party/install. Separate CMake builds on
# purpose: their hundreds of options and cache entries, global settings and configure checks
# (SDL2's alone take minutes under emcc, a process per check) stay out of the game's build; a
# reconfigure of the game does not run them again; and once installed they are not looked at
# again unless their archive or their options change. With the Makefile generator they share
# make's job slots with the rest of the build, so -jN means N jobs in all.
#
# Imported targets for the game:
#   SDL2::SDL2-static          SDL2, static
#   SDL2::SDL2main             Windows only: the WinMain() that calls the program's SDL_main()
#   SDL2_ttf::SDL2_ttf-static  SDL2_ttf, static, with FreeType and SDL2 behind it
#   Freetype::Freetype         FreeType, static
#   ZLIB::ZLIB                 zlib, static
# The names are the ones these libraries' own CMake packages give, so the game's CMake code
# can name the same targets wherever they come from.

include(ExternalProject)

if(EMSCRIPTEN AND NOT CMAKE_CXX_LINKER_LAUNCHER AND IS_DIRECTORY /usr/share/nodejs/acorn)
  # emcc's JavaScript optimizer, run when linking at -O2 and above, needs the acorn module,
  # which Debian's node-acorn puts in /usr/share/nodejs: on the search path of Debian's own
  # Node.js, not on that of another one (such as NodeSource's).
  set(node_path /usr/share/nodejs)
  if(DEFINED ENV{NODE_PATH})
    string(APPEND node_path ":$ENV{NODE_PATH}")
  endif()
  set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${node_path})
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_C_LINKER_LAUNCHER})
  unset(node_path)
endif()

set(ZANTHOR_THIRD_PARTY_ARCHIVES ${CMAKE_CURRENT_LIST_DIR}/../third_party)
get_filename_component(ZANTHOR_THIRD_PARTY_ARCHIVES ${ZANTHOR_THIRD_PARTY_ARCHIVES} ABSOLUTE)
set(ZANTHOR_THIRD_PARTY_ROOT ${PROJECT_BINARY_DIR}/third_party)
set(ZANTHOR_THIRD_PARTY_PREFIX ${ZANTHOR_THIRD_PARTY_ROOT}/install)

# name | archive | SHA-256 | the folder at the archive's top
set(ZANTHOR_THIRD_PARTY_TABLE
  "sdl2|SDL2-2.26.5.tar.gz|0664159e256ffbb2f6ca73190a882e416b8927271b2c7d2f62da38435ea6e2fe|SDL2-2.26.5"
  "sdl2_ttf|SDL2_ttf-2.20.1.tar.gz|88e806358144685dc8e186b3e6e05ecb28b5f4d06a8853293edc7d25b68a7ab5|SDL2_ttf-2.20.1"
  "freetype|freetype-2.12.1.tar.gz|153972792b37d62d8ef74e7fa88086728cc0db85a7ccf6767e372a9bc6b12bcb|freetype-2.12.1"
  "zlib|zlib_1.2.13.dfsg.orig.tar.bz2|71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1|zlib-1.2.13.dfsg"
)

# zanthor_unpack(NAME ARCHIVE SHA256 TOP): checks the archive and unpacks it to
# <root>/src/NAME, unless that already holds this very archive (its hash in NAME.sha256).
# Unpacked afresh, the library's old build goes too: the new sources may carry older
# timestamps than its object files.
function(zanthor_unpack name archive sha256 top)
  set(path ${ZANTHOR_THIRD_PARTY_ARCHIVES}/${archive})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "third_party: ${archive} is missing from ${ZANTHOR_THIRD_PARTY_ARCHIVES}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  file(SHA256 ${path} actual)
  if(NOT actual STREQUAL sha256)
    message(FATAL_ERROR "third_party: ${archive} has SHA-256 ${actual}, expected ${sha256}")
  endif()
  set(dest ${ZANTHOR_THIRD_PARTY_ROOT}/src/${name})
  set(stamp ${dest}.sha256)
  set(unpacked "")
  if(EXISTS ${stamp} AND IS_DIRECTORY ${dest})
    file(READ ${stamp} unpacked)
  endif()
  if(NOT unpacked STREQUAL sha256)
    message(STATUS "third_party: unpacking ${archive}")
    file(REMOVE_RECURSE ${dest} ${dest}.partial ${stamp}
         ${ZANTHOR_THIRD_PARTY_ROOT}/build/${name} ${ZANTHOR_THIRD_PARTY_ROOT}/ep/${name})
    file(ARCHIVE_EXTRACT INPUT ${path} DESTINATION ${dest}.partial)
    if(NOT IS_DIRECTORY ${dest}.partial/${top})
      message(FATAL_ERROR "third_party: ${archive} has no folder ${top} at its top")
    endif()
    file(RENAME ${dest}.partial/${top} ${dest})
    file(REMOVE_RECURSE ${dest}.partial)
    file(WRITE ${stamp} ${sha256})
  endif()
endfunction()

foreach(entry IN LISTS ZANTHOR_THIRD_PARTY_TABLE)
  string(REPLACE "|" ";" fields "${entry}")
  zanthor_unpack(${fields})
endforeach()

# What every library's own build gets: the game's tool chain, an optimised build whatever the
# game's build type (the libraries' debug builds would also change their file names), and the
# common install folder, where the later libraries find the earlier ones.
set(prefix ${ZANTHOR_THIRD_PARTY_PREFIX})
set(ZANTHOR_THIRD_PARTY_CMAKE_ARGS
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX=${prefix}
  -DCMAKE_INSTALL_LIBDIR=lib
  -DCMAKE_PREFIX_PATH=${prefix}
  -DCMAKE_FIND_ROOT_PATH=${prefix}
  -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
)
# The tool chain goes in as cache entries, which may be lists (emcmake's emulator is
# "node;--experimental-wasm-threads").
set(ZANTHOR_THIRD_PARTY_CACHE_ARGS "")
foreach(var CMAKE_TOOLCHAIN_FILE CMAKE_CROSSCOMPILING_EMULATOR CMAKE_C_COMPILER_LAUNCHER)
  if(${var})
    list(APPEND ZANTHOR_THIRD_PARTY_CACHE_ARGS "-D${var}:STRING=${${var}}")
  endif()
endforeach()

# zanthor_external(NAME [SOURCE_DIR DIR] [ExternalProject options...]): one library's build,
# from its unpacked sources unless SOURCE_DIR names another folder. What its configure and
# install steps print goes to log files under <root>/ep/NAME, shown when a step fails.
function(zanthor_external name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE_DIR" "")
  if(NOT arg_SOURCE_DIR)
    set(arg_SOURCE_DIR ${ZANTHOR_THIRD_PARTY_ROOT}/src/${name})
  endif()
  ExternalProject_Add(zanthor_${name}
    SOURCE_DIR ${arg_SOURCE_DIR}
    BINARY_DIR ${ZANTHOR_THIRD_PARTY_ROOT}/build/${name}
    PREFIX ${ZANTHOR_THIRD_PARTY_ROOT}/ep/${name}
    INSTALL_DIR ${prefix}
    DOWNLOAD_COMMAND ""
    UPDATE_COMMAND ""
    LOG_CONFIGURE ON
    LOG_INSTALL ON
    LOG_OUTPUT_ON_FAILURE ON
    CMAKE_CACHE_ARGS ${ZANTHOR_THIRD_PARTY_CACHE_ARGS}
    ${arg_UNPARSED_ARGUMENTS})
  # Unpacked anew, the library is configured anew.
  ExternalProject_Add_StepDependencies(zanthor_${name} configure
    ${ZANTHOR_THIRD_PARTY_ROOT}/src/${name}.sha256)
endfunction()

# zlib through a small CMake build of our own (cmake/zlib), which makes only the static library.
zanthor_external(zlib
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/zlib
  CMAKE_ARGS ${ZANTHOR_THIRD_PARTY_CMAKE_ARGS}
    -DZLIB_SOURCE_DIR=${ZANTHOR_THIRD_PARTY_ROOT}/src/zlib
  BUILD_BYPRODUCTS ${prefix}/lib/libz.a)

# FreeType reads TrueType and OpenType outlines; the PNG-coloured and WOFF2 fonts and the
# HarfBuzz help for its auto-hinter are not needed. It gets the zlib above: left without one,
# it compiles its own old copy of zlib into its gzip reader, with the same global names, and
# the program would hold two zlibs whose symbols clash at link time.
# In the browser FreeType is built for WebAssembly's SIMD as if for SSE2: its rasteriser draws
# cubic curves (the CFF outlines of URW Bookman) by one method on x86-64 and ARM64 and by
# another elsewhere, and the two differ by a level of coverage at a few edge pixels. Built so,
# the text is drawn pixel for pixel as on the desktop.
set(freetype_flags "")
if(EMSCRIPTEN)
  set(freetype_flags -DCMAKE_C_FLAGS=-msimd128\ -msse2)
endif()
zanthor_external(freetype
  DEPENDS zanthor_zlib
  CMAKE_ARGS ${ZANTHOR_THIRD_PARTY_CMAKE_ARGS} ${freetype_flags}
    -DBUILD_SHARED_LIBS=OFF
    -DFT_DISABLE_ZLIB=OFF -DFT_REQUIRE_ZLIB=ON
    -DZLIB_LIBRARY=${prefix}/lib/libz.a -DZLIB_INCLUDE_DIR=${prefix}/include
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  BUILD_BYPRODUCTS ${prefix}/lib/libfreetype.a)

set(sdl2_libraries ${prefix}/lib/libSDL2.a)
if(WIN32)
  list(APPEND sdl2_libraries ${prefix}/lib/libSDL2main.a)
endif()
zanthor_external(sdl2
  CMAKE_ARGS ${ZANTHOR_THIRD_PARTY_CMAKE_ARGS}
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  BUILD_BYPRODUCTS ${sdl2_libraries})

zanthor_external(sdl2_ttf
  DEPENDS zanthor_sdl2 zanthor_freetype
  CMAKE_ARGS ${ZANTHOR_THIRD_PARTY_CMAKE_ARGS}
    -DBUILD_SHARED_LIBS=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
    -DSDL2_DIR=${prefix}/lib/cmake/SDL2
    -DFREETYPE_LIBRARY=${prefix}/lib/libfreetype.a
    -DFREETYPE_INCLUDE_DIR_ft2build=${prefix}/include/freetype2
    -DFREETYPE_INCLUDE_DIR_freetype2=${prefix}/include/freetype2
  BUILD_BYPRODUCTS ${prefix}/lib/libSDL2_ttf.a)

# The imported targets. Their header folders must exist when the game is configured, before
# anything is built.
file(MAKE_DIRECTORY ${prefix}/include/SDL2 ${prefix}/include/freetype2)

add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES
  IMPORTED_LOCATION ${prefix}/lib/libz.a
  INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include)
add_dependencies(ZLIB::ZLIB zanthor_zlib)

add_library(Freetype::Freetype STATIC IMPORTED)
set_target_properties(Freetype::Freetype PROPERTIES
  IMPORTED_LOCATION ${prefix}/lib/libfreetype.a
  INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include/freetype2
  INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
add_dependencies(Freetype::Freetype zanthor_freetype)

# What a static SDL2 needs from the system, as its own CMake package lists it.
if(WIN32)
  set(sdl2_system_libraries m user32 gdi32 winmm imm32 ole32 oleaut32 version uuid advapi32
                            setupapi shell32 dinput8)
else()
  set(sdl2_system_libraries "")
endif()
add_library(SDL2::SDL2-static STATIC IMPORTED)
set_target_properties(SDL2::SDL2-static PROPERTIES
  IMPORTED_LOCATION ${prefix}/lib/libSDL2.a
  INTERFACE_INCLUDE_DIRECTORIES "${prefix}/include;${prefix}/include/SDL2"
  INTERFACE_LINK_LIBRARIES "${sdl2_system_libraries}")
add_dependencies(SDL2::SDL2-static zanthor_sdl2)

if(WIN32)
  # SDL2main holds WinMain(), which calls the program's SDL_main() (SDL.h renames its main()).
  # A console program's start-up code calls main(), which mingw-w64's own library turns into
  # a call of WinMain(), found only after SDL2main has been passed: so, as SDL2's own CMake
  # package does, the linker is told to take WinMain() from the start.
  add_library(SDL2::SDL2main STATIC IMPORTED)
  set_target_properties(SDL2::SDL2main PROPERTIES
    IMPORTED_LOCATION ${prefix}/lib/libSDL2main.a
    INTERFACE_LINK_LIBRARIES "SDL2::SDL2-static;shell32"
    INTERFACE_LINK_OPTIONS "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-Wl,--undefined=WinMain>")
  add_dependencies(SDL2::SDL2main zanthor_sdl2)
endif()

add_library(SDL2_ttf::SDL2_ttf-static STATIC IMPORTED)
set_target_properties(SDL2_ttf::SDL2_ttf-static PROPERTIES
  IMPORTED_LOCATION ${prefix}/lib/libSDL2_ttf.a
  INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include/SDL2
  INTERFACE_LINK_LIBRARIES "SDL2::SDL2-static;Freetype::Freetype")
add_dependencies(SDL2_ttf::SDL2_ttf-static zanthor_sdl2_ttf)

unset(prefix)
