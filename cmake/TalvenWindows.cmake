# What the Windows cross-build links in place of Debian's system libraries. Debian's JUCE always
# takes zlib, libpng and libjpeg from outside its modules: here they are the static MinGW builds
# of scripts/windows/build-third-party.sh (zlib from libz-mingw-w64-dev). FLAC and Ogg Vorbis are
# only read and written by the Linux tools, so the Windows build leaves those formats out of JUCE.
# Static archives only: MinGW's zlib also ships an import library, which find_library would prefer.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

add_library(talven_windows_system_libraries INTERFACE)
target_link_libraries(talven_windows_system_libraries INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
target_compile_definitions(talven_windows_system_libraries INTERFACE JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)

# GCC for Win64 keeps the stack aligned to 16 bytes only and cannot realign it in a function that has
# unwind tables, yet spills 32- and 64-byte vectors with aligned moves, which fault. The filter kernel's
# file is built without unwind tables (and so without exceptions: nothing in it throws or allocates), where
# GCC does align the wide kernels' frames; their spills straddle no cache line whatever the caller's depth
# (misaligned, they ran a quarter slower). It is assembled with the unaligned forms of every vector move as
# well (as fast on aligned data), so that no vector move can fault. The kernel offers its AVX2 and AVX-512
# paths only when told that its file is built so.
set_source_files_properties("${PROJECT_SOURCE_DIR}/src/dsp/LaneKernel.cpp" TARGET_DIRECTORY TalvenEQ PROPERTIES
    COMPILE_OPTIONS "-fno-asynchronous-unwind-tables;-fno-exceptions;-Wa,-muse-unaligned-vector-move"
    COMPILE_DEFINITIONS TALVEN_WIDE_KERNEL_BUILD=1)
