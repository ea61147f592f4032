# The font files that come with the game where there is no fontconfig (Windows, the browser):
# the target `fonts` writes ${PROJECT_BINARY_DIR}/fonts/ with
#   URWBookman-Demi.otf, URWBookman-Light.otf  Debian's URW Bookman, whole
#   zanthor-pmincho.ttf, zanthor-pgothic.ttf   Debian's IPAPMincho and IPAPGothic, cut down to
#                                              what the game shows (tools/fonts/subset_font.py)
#   README.txt, licences/                      what they are, and their licences
# from Debian's packages fonts-urw-base35, fonts-ipafont-mincho and fonts-ipafont-gothic, with
# python3-fonttools.
#
# Included with ZANTHOR_FONTS_OPTIONAL set (the tests built when their packages are there), a
# missing piece is said in one line and ZANTHOR_FONTS_FOUND is OFF; otherwise it is an error.
include_guard(GLOBAL)
set(ZANTHOR_FONT_FOLDER ${PROJECT_BINARY_DIR}/fonts)
set(ZANTHOR_FONTS_FOUND OFF)
set(missing "")

function(zanthor_find_font variable file package)
  # The build machine's own files, also in a cross build (whose search is kept to the
  # target's folders otherwise).
  find_file(${variable} ${file} PATHS /usr/share/fonts/opentype/${package} NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ${variable})
    set(missing "${missing}the font ${file} (Debian's fonts-${package}); " PARENT_SCOPE)
  endif()
endfunction()
zanthor_find_font(ZANTHOR_FONT_BOOKMAN_DEMI URWBookman-Demi.otf urw-base35)
zanthor_find_font(ZANTHOR_FONT_BOOKMAN_LIGHT URWBookman-Light.otf urw-base35)
zanthor_find_font(ZANTHOR_FONT_IPA_MINCHO ipamp.ttf ipafont-mincho)
zanthor_find_font(ZANTHOR_FONT_IPA_GOTHIC ipagp.ttf ipafont-gothic)

# Debian's own Python: the one with Debian's fontTools, whatever else is first on the PATH.
find_program(ZANTHOR_FONT_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(ZANTHOR_FONT_PYTHON)
  execute_process(COMMAND ${ZANTHOR_FONT_PYTHON} -c "import fontTools.subset"
                  RESULT_VARIABLE fonttools_missing OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT ZANTHOR_FONT_PYTHON OR fonttools_missing)
  string(APPEND missing "fontTools, to cut the fonts down (Debian's python3-fonttools); ")
endif()
if(NOT missing STREQUAL "")
  string(REGEX REPLACE "; $" "" missing "${missing}")
  if(NOT ZANTHOR_FONTS_OPTIONAL)
    message(FATAL_ERROR "The font files need ${missing}")
  endif()
  message(STATUS "The font files are left out: they need ${missing}")
  unset(missing)
  return()
endif()
unset(missing)
set(ZANTHOR_FONTS_FOUND ON)

set(subset ${PROJECT_SOURCE_DIR}/tools/fonts/subset_font.py)
set(out ${ZANTHOR_FONT_FOLDER})
set(ZANTHOR_FONT_FILES
  ${out}/URWBookman-Demi.otf ${out}/URWBookman-Light.otf
  ${out}/zanthor-pmincho.ttf ${out}/zanthor-pgothic.ttf
  ${out}/README.txt ${out}/licences/URW-base35.txt ${out}/licences/IPA-Font-License.txt)
add_custom_command(
  OUTPUT ${ZANTHOR_FONT_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/licences
  COMMAND ${CMAKE_COMMAND} -E copy ${ZANTHOR_FONT_BOOKMAN_DEMI} ${ZANTHOR_FONT_BOOKMAN_LIGHT} ${out}
  COMMAND ${ZANTHOR_FONT_PYTHON} ${subset} ${ZANTHOR_FONT_IPA_MINCHO} ${out}/zanthor-pmincho.ttf
          IPAPMincho ZanthorPMincho "IPA P明朝" "Zanthor P明朝"
  COMMAND ${ZANTHOR_FONT_PYTHON} ${subset} ${ZANTHOR_FONT_IPA_GOTHIC} ${out}/zanthor-pgothic.ttf
          IPAPGothic ZanthorPGothic "IPA Pゴシック" "Zanthor Pゴシック"
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/fonts-README.txt ${out}/README.txt
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/fonts-urw-base35/copyright
          ${out}/licences/URW-base35.txt
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/fonts-ipafont-mincho/copyright
          ${out}/licences/IPA-Font-License.txt
  DEPENDS ${subset} ${PROJECT_SOURCE_DIR}/data/fonts-README.txt ${ZANTHOR_FONT_BOOKMAN_DEMI}
          ${ZANTHOR_FONT_BOOKMAN_LIGHT} ${ZANTHOR_FONT_IPA_MINCHO} ${ZANTHOR_FONT_IPA_GOTHIC}
  COMMENT "Cutting the fonts down to what the game shows"
  VERBATIM)
add_custom_target(fonts DEPENDS ${ZANTHOR_FONT_FILES})
unset(subset)
unset(out)
