# What both Windows toolchains share; each sets CMAKE_SYSTEM_PROCESSOR and OSTREL_MINGW_PREFIX
# (the compilers' name prefix) first. The win32 thread variant serves a one-thread engine, and
# static linking leaves the programs no DLL to import beyond KERNEL32 and msvcrt.
set(CMAKE_SYSTEM_NAME Windows)
find_program(CMAKE_CXX_COMPILER NAMES ${OSTREL_MINGW_PREFIX}-g++-win32 ${OSTREL_MINGW_PREFIX}-g++ REQUIRED)
# The C compiler of the same set builds the tablebase library from its source (CMakeLists.txt).
find_program(CMAKE_C_COMPILER NAMES ${OSTREL_MINGW_PREFIX}-gcc-win32 ${OSTREL_MINGW_PREFIX}-gcc)

set(CMAKE_FIND_ROOT_PATH /usr/${OSTREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
