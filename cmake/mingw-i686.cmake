# Cross build for 32-bit Windows with Debian's mingw-w64 compilers (package g++-mingw-w64-i686):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DOSTREL_TESTS=OFF
set(CMAKE_SYSTEM_PROCESSOR i686)
set(OSTREL_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Any processor with SSE2 (Pentium 4 and later); pass -DOSTREL_ARCH=nehalem or newer for a build
# that uses the popcount instruction. Floating point goes through SSE2 as on x86-64, so doubles
# round exactly as in the Linux build (x87 would keep excess precision in registers and could
# change evaluations and so search results); long double stays the x87 80-bit type on both.
set(OSTREL_ARCH "pentium4" CACHE STRING "Target architecture level (-march); empty for the compiler default")
set(CMAKE_CXX_FLAGS_INIT "-mtune=generic -msse2 -mfpmath=sse")
set(CMAKE_C_FLAGS_INIT "-mtune=generic -msse2 -mfpmath=sse")
