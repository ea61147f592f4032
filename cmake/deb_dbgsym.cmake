# Run by CPack (CPACK_PRE_BUILD_SCRIPTS, cmake/deb.cmake) once the package's files are staged
# and before the package is made: the program's debugging information goes into a package
# of its own, zanthor-dbgsym, as Debian's own build makes one (dh_strip, dh_gencontrol): the
# information by the program's build ID under /usr/lib/debug/.build-id, the program stripped
# with a link to it, and the package's documentation folder a link to the game's.
# CPack's own debug-info packages leave build paths in their checksums and lack those parts.
set(program ${CPACK_TEMPORARY_DIRECTORY}/${CPACK_ZANTHOR_PROGRAM})
set(root ${CPACK_PACKAGE_DIRECTORY}/zanthor-dbgsym-root)
file(REMOVE_RECURSE ${root})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "zanthor-dbgsym: ${command} failed: ${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(env LC_ALL=C ${CPACK_ZANTHOR_READELF} -n ${program})
if(NOT out MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "zanthor-dbgsym: ${program} has no build ID")
endif()
set(build_id ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
set(debug_file usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
file(MAKE_DIRECTORY ${root}/DEBIAN ${root}/usr/share/doc)
get_filename_component(debug_folder ${root}/${debug_file} DIRECTORY)
file(MAKE_DIRECTORY ${debug_folder})
run(${CPACK_ZANTHOR_OBJCOPY} --only-keep-debug --compress-debug-sections ${program}
    ${root}/${debug_file})
file(CHMOD ${root}/${debug_file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
run(${CPACK_ZANTHOR_STRIP} --remove-section=.comment --remove-section=.note ${program})
run(${CPACK_ZANTHOR_OBJCOPY} --add-gnu-debuglink=${root}/${debug_file} ${program})
file(CREATE_LINK zanthor ${root}/usr/share/doc/zanthor-dbgsym SYMBOLIC)

file(MD5 ${root}/${debug_file} md5)
file(WRITE ${root}/DEBIAN/md5sums "${md5}  ${debug_file}\n")
file(SIZE ${root}/${debug_file} bytes)
math(EXPR kibibytes "(${bytes} + 1023) / 1024")
set(arch ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
file(WRITE ${root}/DEBIAN/control
"Package: zanthor-dbgsym
Source: zanthor
Version: ${CPACK_PACKAGE_VERSION}
Auto-Built-Package: debug-symbols
Architecture: ${arch}
Maintainer: ${CPACK_PACKAGE_CONTACT}
Installed-Size: ${kibibytes}
Depends: zanthor (= ${CPACK_PACKAGE_VERSION})
Section: debug
Priority: optional
Description: debug symbols for zanthor
Build-Ids: ${build_id}
")
run(dpkg-deb --root-owner-group -Zxz --build ${root}
    ${CPACK_PACKAGE_DIRECTORY}/zanthor-dbgsym_${CPACK_PACKAGE_VERSION}_${arch}.deb)
file(REMOVE_RECURSE ${root})
