# Lays out and packs the Windows zip (cmake -P; called by cmake/windows.cmake):
#   BUILD      the build folder (the pictures, sounds, tune and fonts/ are there)
#   NAME       the zip's name without .zip, and the name of the one folder inside it
#   EXE        zanthor.exe as built; STRIP the tool that strips its symbols
#   README     the players' README (turned into Windows' line ends)
#   DATA       the names of the pictures, sounds and tune in BUILD, "|" between them
#   LICENCES   NAME=FILE pairs, each FILE copied as licences/NAME, "|" between them
# The fonts are whatever BUILD/fonts holds (the fonts target's files, cmake/fonts.cmake), its
# licences/ included; the four faces the game looks for must be there.
string(REPLACE "|" ";" DATA "${DATA}")
string(REPLACE "|" ";" LICENCES "${LICENCES}")
set(stage ${BUILD}/windows/zip)
set(top ${stage}/${NAME})
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${top}/licences)

foreach(face URWBookman-Demi.otf URWBookman-Light.otf zanthor-pmincho.ttf zanthor-pgothic.ttf)
  if(NOT EXISTS ${BUILD}/fonts/${face})
    message(FATAL_ERROR "windows zip: no ${BUILD}/fonts/${face} (the fonts target makes them)")
  endif()
endforeach()
file(COPY ${BUILD}/fonts DESTINATION ${top})

execute_process(COMMAND ${STRIP} -o ${top}/zanthor.exe ${EXE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "windows zip: ${STRIP} failed on ${EXE}")
endif()
foreach(name IN LISTS DATA)
  file(COPY ${BUILD}/${name} DESTINATION ${top})
endforeach()
foreach(pair IN LISTS LICENCES)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${pair}")
  if(NOT EXISTS "${CMAKE_MATCH_2}")
    message(FATAL_ERROR "windows zip: no licence file ${CMAKE_MATCH_2}")
  endif()
  file(COPY_FILE "${CMAKE_MATCH_2}" ${top}/licences/${CMAKE_MATCH_1})
endforeach()

# Notepad before Windows 10 shows a file without "\r\n" as one line, and takes a file
# without a byte-order mark for the machine's code page (the speed label is Japanese).
file(READ ${README} text)
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE ${top}/README.txt "${bom}${text}")

# The same files give the same zip: every entry gets one time stamp, in a sorted order.
file(GLOB_RECURSE entries RELATIVE ${stage} ${top}/*)
list(SORT entries)
file(REMOVE ${BUILD}/${NAME}.zip)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf ${BUILD}/${NAME}.zip --format=zip --mtime=2026-01-01
          ${entries}
  WORKING_DIRECTORY ${stage}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "windows zip: cannot pack ${BUILD}/${NAME}.zip")
endif()
file(SIZE ${BUILD}/${NAME}.zip size)
message(STATUS "${NAME}.zip: ${size} bytes")
