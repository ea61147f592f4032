# x11_probe: times the game's window from outside the process (bench/start_quit.sh,
# bench/latency.sh, and beside a peer bench/peers.sh). Built only where the X11, XTest and XDamage headers are installed
# (libx11-dev libxtst-dev libxdamage-dev); it is a measuring tool, not a test.
pkg_check_modules(X11_PROBE QUIET IMPORTED_TARGET x11 xtst xdamage)
if(X11_PROBE_FOUND)
  add_executable(x11_probe x11_probe.cpp)
  target_link_libraries(x11_probe PRIVATE PkgConfig::X11_PROBE zanthor_warnings)
else()
  message(STATUS "x11_probe left out: no libx11-dev, libxtst-dev or libxdamage-dev")
endif()

# call_times: preloaded into the game (LD_PRELOAD), it times the game's calls into SDL,
# SDL_ttf and fontconfig, and SDL's into Xlib (bench/start_profile.sh). It links none of them: it finds the
# real functions at run time.
add_library(call_times MODULE call_times.cpp)
target_include_directories(call_times PRIVATE
  $<TARGET_PROPERTY:PkgConfig::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(call_times PRIVATE ${CMAKE_DL_LIBS} zanthor_warnings)
