# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, for std::thread and std::mutex). Used for the Windows dependencies and
# for the program itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TRELLAN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TRELLAN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRELLAN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TRELLAN_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TRELLAN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and tools built for Windows run under Wine on the build machine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
