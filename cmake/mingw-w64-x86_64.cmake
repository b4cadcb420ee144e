# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, for std::thread and std::mutex). Used for the Windows dependencies and
# for the program itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TRELLAN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TRELLAN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRELLAN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TRELLAN_MINGW_TRIPLET}-windres)

# The Windows libraries built by scripts/windows-deps.sh, each its own prefix,
# are searched like the cross compiler's own folder.
set(TRELLAN_WINDOWS_DEPS "$ENV{TRELLAN_WINDOWS_DEPS}" CACHE PATH
    "Folder holding the Windows dependencies (qtbase, libxml2, curl, googletest)")
set(CMAKE_FIND_ROOT_PATH /usr/${TRELLAN_MINGW_TRIPLET})
if(TRELLAN_WINDOWS_DEPS)
    foreach(dep qtbase libxml2 curl googletest)
        list(APPEND CMAKE_FIND_ROOT_PATH "${TRELLAN_WINDOWS_DEPS}/${dep}")
    endforeach()
    # Qt's tools (moc, rcc, uic) run on the build machine: Debian's own.
    set(QT_HOST_PATH /usr CACHE PATH "Qt for the build machine")
    execute_process(COMMAND gcc -print-multiarch OUTPUT_VARIABLE multiarch
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${multiarch}/cmake CACHE PATH "Qt's CMake files for the build machine")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and tools built for Windows run under Wine on the build machine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
