# Cross-compiling for 64-bit ARM Linux (arm64: Raspberry Pi OS, Debian and Ubuntu on ARM) with
# Debian's g++-aarch64-linux-gnu, against the distribution's own arm64 libraries installed
# beside this machine's (multiarch: dpkg --add-architecture arm64, then libsdl2-dev:arm64 and
# the others; ./setup.sh deb arm64 does it all):
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
#
# Multiarch keeps each architecture's libraries in a folder of its own under the one root
# (/usr/lib/aarch64-linux-gnu, /usr/include/aarch64-linux-gnu), where the cross compiler looks
# by itself: the target's tree is this machine's /, and nothing of this machine's processor
# is in the target's folders. pkg-config answers for the target through Debian's wrapper,
# which reads only the arm64 .pc files.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ZANTHOR_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${ZANTHOR_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZANTHOR_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ZANTHOR_CROSS_TRIPLE})
set(PKG_CONFIG_EXECUTABLE ${ZANTHOR_CROSS_TRIPLE}-pkg-config CACHE FILEPATH
    "pkg-config for the target's libraries")

# Programs run at build time are the build machine's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
