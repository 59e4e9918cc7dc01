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
