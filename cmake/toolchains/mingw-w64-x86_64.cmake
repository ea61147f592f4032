# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
#
# The posix variant of the compilers, whose C++ runtime has std::thread and std::mutex
# (through winpthreads). Programs link libgcc, libstdc++ and winpthread statically, so that
# the .exe needs no DLL beside it: only the system's own (KERNEL32, USER32, msvcrt, ...).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZANTHOR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZANTHOR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZANTHOR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZANTHOR_MINGW_TRIPLE}-windres)

# Libraries, headers and CMake packages come from the target's tree (and from what the
# build itself installs, which its CMake code adds to CMAKE_FIND_ROOT_PATH); programs run
# at build time come from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ZANTHOR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static takes the static form of every library that has one: libstdc++, libgcc and
# libwinpthread among them (the system's DLLs only have import libraries, so they stay DLLs).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
