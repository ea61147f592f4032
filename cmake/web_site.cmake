# The browser's site, named by its build: run by cmake/web.cmake after the page's program is
# linked, as cmake -DSOURCE=packaging/web -DSITE=build-web -P web_site.cmake.
#
# The build's name is a hash of everything the site is made of (the page's templates, its
# script, the program, its package, the icons). The page (index.html), its manifest and its
# service worker (sw.js) get it for @BUILD@: every file they name is asked for as
# "NAME?b=BUILD", and the service worker keeps exactly these files, in a cache of that name.
# So a page never runs with files of another build, whatever a browser's or a server's cache
# holds, and a new build served is one that browsers fetch whole.
cmake_minimum_required(VERSION 3.20)
foreach(v SOURCE SITE)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "web_site.cmake: -D${v}= is needed")
  endif()
endforeach()

set(templates index.html page.js sw.js manifest.webmanifest)
set(made zanthor.js zanthor.wasm zanthor.data zanthor-32.png zanthor-192.png zanthor-512.png
         zanthor-maskable-512.png)
set(hashes "")
foreach(name IN LISTS templates)
  file(SHA256 ${SOURCE}/${name} h)
  string(APPEND hashes "${name} ${h}\n")
endforeach()
foreach(name IN LISTS made)
  file(SHA256 ${SITE}/${name} h)
  string(APPEND hashes "${name} ${h}\n")
endforeach()
string(SHA256 whole "${hashes}")
string(SUBSTRING "${whole}" 0 16 BUILD)

# What the service worker keeps: the page itself (its address, "./") and every file it names.
set(FILES "\"./\"")
foreach(name page.js manifest.webmanifest ${made})
  string(APPEND FILES ", \"${name}?b=${BUILD}\"")
endforeach()

foreach(name IN LISTS templates)
  file(READ ${SOURCE}/${name} text)
  string(REPLACE "@BUILD@" "${BUILD}" text "${text}")
  string(REPLACE "@FILES@" "${FILES}" text "${text}")
  # Written only when it changed, so that what depends on it is not made again for nothing.
  set(out ${SITE}/${name})
  set(old "")
  if(EXISTS ${out})
    file(READ ${out} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${out} "${text}")
  endif()
endforeach()
file(WRITE ${SITE}/site-build.txt "${BUILD}\n")
