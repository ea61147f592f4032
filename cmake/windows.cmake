# The game for Windows, cross-built with mingw-w64 (included from cmake/cross.cmake): one
# static zanthor.exe of the window subsystem, with its icon and version in its resources, and
# the zip a Windows player unpacks (build-windows/zanthor-VERSION-windows-x64.zip).

# A program of the window subsystem: no console window opens beside the game (started from
# a console, it writes its messages there: src/platform/system/process_start_windows.cpp). Its
# start-up code calls our main() itself, so SDL2main is not needed.
set_target_properties(zanthor PROPERTIES WIN32_EXECUTABLE ON)

# The record file's Windows side, checked under Wine by tests/windows/windows_test.sh.
add_executable(record_file_check tests/windows/record_file_check.cpp)
target_link_libraries(record_file_check PRIVATE zanthor_platform zanthor_warnings)

# --- The icon and the resources. ---
enable_language(RC)
set(ZANTHOR_WINDOWS_DIR ${PROJECT_BINARY_DIR}/windows)
set(ZANTHOR_ICO ${ZANTHOR_WINDOWS_DIR}/zanthor.ico)
set(ZANTHOR_MANIFEST ${PROJECT_SOURCE_DIR}/packaging/windows/zanthor.manifest)
add_custom_command(
  OUTPUT ${ZANTHOR_ICO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZANTHOR_WINDOWS_DIR}
  COMMAND ${ZANTHOR_GEN_ICONS} --ico ${ZANTHOR_ICO} 16 24 32 48 64 256
  DEPENDS ${ZANTHOR_GEN_ICONS_DEPENDS}
  COMMENT "Drawing the program's icon")
configure_file(packaging/windows/zanthor.rc.in ${ZANTHOR_WINDOWS_DIR}/zanthor.rc @ONLY)
add_custom_target(windows_icon DEPENDS ${ZANTHOR_ICO})
target_sources(zanthor PRIVATE ${ZANTHOR_WINDOWS_DIR}/zanthor.rc)
add_dependencies(zanthor windows_icon)
set_source_files_properties(${ZANTHOR_WINDOWS_DIR}/zanthor.rc TARGET_DIRECTORY zanthor PROPERTIES
  OBJECT_DEPENDS "${ZANTHOR_ICO};${ZANTHOR_MANIFEST}")

# --- The zip a Windows player unpacks: zanthor-VERSION-windows-x64.zip, one folder holding
# zanthor.exe (stripped), the pictures, sounds and tune, fonts\ with their licences,
# licences\ of everything else inside, and README.txt. cmake/windows_zip.cmake lays it out. ---
set(ZANTHOR_ZIP_NAME zanthor-${PROJECT_VERSION}-windows-x64)
set(ZANTHOR_ZIP ${PROJECT_BINARY_DIR}/${ZANTHOR_ZIP_NAME}.zip)
configure_file(packaging/windows/README.txt.in ${ZANTHOR_WINDOWS_DIR}/README.txt @ONLY)
set(third_party ${ZANTHOR_THIRD_PARTY_ROOT}/src)
# What is copied under licences\, as NAME=FILE: the libraries' own licence files, and
# Debian's copyright files of the mingw-w64 runtime (its C runtime start-up and winpthreads)
# and of GCC's runtime (libgcc, libstdc++: GPL with the runtime library exception), which
# are linked into zanthor.exe.
set(ZANTHOR_ZIP_LICENCES
  SDL2.txt=${third_party}/sdl2/LICENSE.txt
  SDL2_ttf.txt=${third_party}/sdl2_ttf/LICENSE.txt
  FreeType.txt=${third_party}/freetype/docs/FTL.TXT
  zlib.txt=${third_party}/zlib/LICENSE
  mingw-w64-runtime.txt=/usr/share/doc/mingw-w64-x86-64-dev/copyright
  gcc-runtime.txt=/usr/share/doc/gcc-mingw-w64-base/copyright)
unset(third_party)
# The lists go to the script with "|" between their items (";" would split them).
string(REPLACE ";" "|" zip_data "${ZANTHOR_DATA_FILES}")
string(REPLACE ";" "|" zip_licences "${ZANTHOR_ZIP_LICENCES}")
# Packed at every build (a second or two): what goes in comes from several targets, the
# fonts' among them, whose files this build does not name.
add_custom_target(windows_zip ALL
  COMMAND ${CMAKE_COMMAND}
    -DBUILD=${PROJECT_BINARY_DIR} -DNAME=${ZANTHOR_ZIP_NAME} -DEXE=$<TARGET_FILE:zanthor>
    -DSTRIP=${CMAKE_STRIP} -DREADME=${ZANTHOR_WINDOWS_DIR}/README.txt
    -DDATA=${zip_data} -DLICENCES=${zip_licences}
    -P ${PROJECT_SOURCE_DIR}/cmake/windows_zip.cmake
  BYPRODUCTS ${ZANTHOR_ZIP}
  COMMENT "Packing ${ZANTHOR_ZIP_NAME}.zip"
  VERBATIM)
add_dependencies(windows_zip zanthor pictures sounds)
# The fonts: the `fonts` target's folder (cmake/fonts.cmake), with their licences.
add_dependencies(windows_zip fonts)
