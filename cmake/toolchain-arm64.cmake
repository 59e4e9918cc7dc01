# Cross-builds for Linux on arm64 with Debian's aarch64 GCC, against the system root that
# scripts/arm64/make-sysroot.sh unpacks; programs built for arm64 (JUCE's LV2 description helper,
# the tests) run under qemu's user-mode emulator with that root as their file system.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TALVEN_ARM64_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TALVEN_ARM64_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TALVEN_ARM64_TRIPLET}-g++)

set(TALVEN_ARM64_SYSROOT "" CACHE PATH "The arm64 system root made by scripts/arm64/make-sysroot.sh")
if(NOT TALVEN_ARM64_SYSROOT OR NOT IS_DIRECTORY "${TALVEN_ARM64_SYSROOT}/usr/lib/${TALVEN_ARM64_TRIPLET}")
    message(FATAL_ERROR "TALVEN_ARM64_SYSROOT (${TALVEN_ARM64_SYSROOT}) holds no arm64 system root")
endif()
# CMake reads this file again for its compiler checks, which see only the variables named here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TALVEN_ARM64_SYSROOT)
set(CMAKE_SYSROOT "${TALVEN_ARM64_SYSROOT}")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L "${TALVEN_ARM64_SYSROOT}")

# Each multiply and add rounded on its own, as on x86-64 outside the FMA kernels: GCC fuses them by
# default on arm64 (-ffp-contract=fast), which moves results by a rounding here and there, enough to
# turn a parameter's exact round trip into a near one. Given as an option rather than in the flags
# variables, which the package build sets from Debian's own flags.
add_compile_options(-ffp-contract=off)

# Libraries, headers and pkg-config files from the system root; programs (and JUCE's CMake package
# with its ready-made juceaide) from the build machine.
set(CMAKE_FIND_ROOT_PATH "${TALVEN_ARM64_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${TALVEN_ARM64_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${TALVEN_ARM64_SYSROOT}/usr/lib/${TALVEN_ARM64_TRIPLET}/pkgconfig:${TALVEN_ARM64_SYSROOT}/usr/share/pkgconfig")
