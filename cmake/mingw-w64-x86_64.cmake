# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix: the
# posix thread model, which the standard library's threads need). The C and C++ runtimes are
# linked statically, so that a program is its .exe alone: nothing beside it to be replaced by
# a planted DLL, nothing for a driver to install.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GRIDLOG_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GRIDLOG_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GRIDLOG_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${GRIDLOG_MINGW_TRIPLET}-windres)

# Libraries and headers come from the cross tree only, never the host's /usr/include or
# /usr/lib; the host's programs (python3) are still found where they are.
set(CMAKE_FIND_ROOT_PATH /usr/${GRIDLOG_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The test binaries run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# -O2, not -O3: at -O3 mingw-w64's GCC 12 warns falsely (-Wrestrict) inside the standard
# library's string copies, and warnings are errors here.
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
