# Cross-builds the 64-bit Windows plug-in with Debian's MinGW-w64 (GCC, posix threads).
# Used for our own build and for the third-party libraries it links (scripts/windows/).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALVEN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TALVEN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALVEN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TALVEN_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW sysroot and from the prefix of our static third-party
# builds; programs (and JUCE's CMake package with its ready-made juceaide) from the build machine.
set(TALVEN_THIRD_PARTY_PREFIX "" CACHE PATH "Prefix of the cross-built libpng and libjpeg-turbo")
set(CMAKE_FIND_ROOT_PATH /usr/${TALVEN_MINGW_TRIPLET} ${TALVEN_THIRD_PARTY_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# A static link leaves the DLL and the test programs depending on Windows system DLLs only
# (no libstdc++, libgcc or winpthread DLL to ship beside them).
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static")
endforeach()
