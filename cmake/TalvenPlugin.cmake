# The plug-in. JUCE compiles once, into the shared-code library that juce_add_plugin creates (TalvenEQ):
# it holds JUCE and nothing of ours. Our sources are one static library per floor of src/
# (cmake/TalvenFloors.cmake); the formats, tools and benchmarks link the top one, talven_plugin.

# The maker's web site, ending in "/": the code links to it and to pages on it (src/core/ProductLinks.h
# reads it from the plug-in's definitions); its e-mail address is on the same domain.
set(TALVEN_MAKER_SITE "https://www.orvex.audio/orvexaudio/")

# The LV2 URI is the plug-in's identity for LV2 hosts: chosen once, never to change, even with the site.
set(TALVEN_LV2_URI "https://www.orvex.audio/orvexaudio/plugins/talven-eq-free")

string(REGEX REPLACE "^https://(www\\.)?([^/]*)/.*" "\\2" TALVEN_MAKER_DOMAIN "${TALVEN_MAKER_SITE}")
set(TALVEN_MAKER_EMAIL "info@${TALVEN_MAKER_DOMAIN}")

# The JUCE settings that every JUCE configuration of ours shares, the plug-in's and the host's
# (tools/host): no splash screen, no web browser, and JUCE's assertions logged where tests need them.
set(TALVEN_JUCE_DEFINITIONS JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_WEB_BROWSER=0)
if(TALVEN_LOG_ASSERTIONS)
    list(APPEND TALVEN_JUCE_DEFINITIONS JUCE_LOG_ASSERTIONS=1)
endif()

if(WIN32)
    # Windows ships the VST3 only.
    set(TALVEN_FORMATS VST3)
elseif(TALVEN_BUILD_FORMATS)
    set(TALVEN_FORMATS VST3 LV2 Standalone)
else()
    # JUCE's plug-in client refuses to compile with no format at all: keep one, built only on request.
    set(TALVEN_FORMATS Standalone)
endif()

juce_add_plugin(TalvenEQ
    PRODUCT_NAME "TALVEN EQ Free"
    COMPANY_NAME "Orvex"
    COMPANY_WEBSITE "${TALVEN_MAKER_SITE}"
    COMPANY_EMAIL "${TALVEN_MAKER_EMAIL}"
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE Orvx
    PLUGIN_CODE Tlvf
    FORMATS ${TALVEN_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    NEEDS_CURL TRUE
    NEEDS_WEB_BROWSER FALSE
    VST3_CATEGORIES Fx
    LV2URI "${TALVEN_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE)

if(TARGET TalvenEQ_LV2)
    # JUCE's LV2 description gives the slope choices' scale points wrong values, and the maker's e-mail
    # address as it stands, which LV2 reads as a file beside the description: both are corrected right
    # after JUCE's own helper has written it.
    add_executable(talven_lv2_scale_points "${CMAKE_CURRENT_SOURCE_DIR}/tools/lv2-scale-points/main.cpp")
    add_custom_command(TARGET TalvenEQ_LV2 POST_BUILD
        COMMAND talven_lv2_scale_points "$<TARGET_FILE_DIR:TalvenEQ_LV2>/dsp.ttl"
        COMMAND sed -i "s|foaf:mbox <${TALVEN_MAKER_EMAIL}>|foaf:mbox <mailto:${TALVEN_MAKER_EMAIL}>|"
                "$<TARGET_FILE_DIR:TalvenEQ_LV2>/dsp.ttl"
        VERBATIM)
endif()

if(NOT TALVEN_BUILD_FORMATS AND NOT WIN32)
    set_target_properties(TalvenEQ_Standalone PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()

# The Standalone's entry point belongs to its executable alone.
if(TARGET TalvenEQ_Standalone)
    target_sources(TalvenEQ_Standalone PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src/plugin/StandaloneMain.cpp")
    target_compile_definitions(TalvenEQ_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
endif()

target_compile_definitions(TalvenEQ
    PUBLIC
        ${TALVEN_JUCE_DEFINITIONS}
        # The update check downloads its manifest with curl.
        JUCE_USE_CURL=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        # Debian's JUCE 7.0.5 ignores the LV2URI argument and falls back to the plug-in name.
        JucePlugin_LV2URI="${TALVEN_LV2_URI}")

target_link_libraries(TalvenEQ
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

if(WIN32)
    include(cmake/TalvenWindows.cmake)
    target_link_libraries(TalvenEQ PUBLIC talven_windows_system_libraries)
else()
    # Debian's JUCE reads and writes FLAC and Ogg Vorbis with the system libraries; whatever links
    # JUCE's audio formats (the renderer, the host) needs them.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(TALVEN_AUDIO_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
    target_link_libraries(TalvenEQ PUBLIC PkgConfig::TALVEN_AUDIO_CODECS)
    pkg_check_modules(TALVEN_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
endif()

if(TALVEN_RELEASE_LTO)
    target_link_libraries(TalvenEQ PUBLIC juce::juce_recommended_lto_flags)
endif()

include(cmake/TalvenFloors.cmake)

# Every format wraps the processor.
foreach(format ${TALVEN_FORMATS})
    if(TARGET TalvenEQ_${format})
        target_link_libraries(TalvenEQ_${format} PRIVATE talven_plugin)
    endif()
endforeach()
