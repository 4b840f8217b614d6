# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (package g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DOSTREL_TESTS=OFF
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(OSTREL_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# The level of the Linux Release build (popcount, SSE4.2: Nehalem and later); floating point is
# SSE2 on every x86-64, so evaluations round as they do on Linux.
set(OSTREL_ARCH "x86-64-v2" CACHE STRING "Target architecture level (-march); empty for the compiler default")
