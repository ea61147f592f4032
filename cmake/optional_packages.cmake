# The packages that only the tests and the benchmarks need, looked for as their option says:
# AUTO builds them when the packages are there (and says in one line what is missing when
# not), ON requires them, OFF never looks.
include_guard(GLOBAL)

# zanthor_find_optional(OPTION WHAT DEBIAN_PACKAGES PACKAGE...): finds the CMake packages;
# sets OPTION_FOUND in the caller's scope.
function(zanthor_find_optional option what debian_packages)
  set(missing "")
  foreach(package IN LISTS ARGN)
    find_package(${package} QUIET)
    if(NOT ${package}_FOUND)
      list(APPEND missing ${package})
    endif()
  endforeach()
  if(missing STREQUAL "")
    set(${option}_FOUND ON PARENT_SCOPE)
    return()
  endif()
  set(${option}_FOUND OFF PARENT_SCOPE)
  list(JOIN missing ", " missing)
  if(NOT "${${option}}" STREQUAL "AUTO")
    message(FATAL_ERROR "${what} need ${missing}: install Debian's ${debian_packages}, "
                        "or configure with -D${option}=OFF")
  endif()
  message(STATUS "${what} are left out: ${missing} not found (Debian's ${debian_packages})")
endfunction()
