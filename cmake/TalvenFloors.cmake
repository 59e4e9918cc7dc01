# One static library per floor of src/, each seeing only the floors below it and the JUCE modules it
# names, so that an include that runs upward, or reaches a module the floor does not use, fails to
# compile. JUCE itself is compiled once, in the plug-in's shared-code library TalvenEQ, with the
# definitions every floor compiles with too.
#
# A JUCE module's target puts the whole modules folder on the include path, which would let any module
# header through: a floor links none of them. It sees instead a folder of its own holding links to
# the modules it names and to the modules those depend on. Its own sources are seen the same way,
# through a folder that holds a link to src/<floor> alone.

set(TALVEN_FLOOR_VIEWS "${CMAKE_BINARY_DIR}/floors")

# The JUCE modules the given ones depend on, themselves included.
function(talven_juce_module_closure out_var)
    set(pending ${ARGN})
    set(closure)
    while(pending)
        list(POP_FRONT pending module)
        if(module IN_LIST closure OR NOT TARGET juce::${module})
            continue()
        endif()
        get_target_property(module_path juce::${module} INTERFACE_JUCE_MODULE_PATH)
        if(NOT module_path OR NOT IS_DIRECTORY "${module_path}/${module}")
            continue()
        endif()
        list(APPEND closure ${module})
        get_target_property(dependencies juce::${module} INTERFACE_LINK_LIBRARIES)
        foreach(dependency IN LISTS dependencies)
            string(REGEX REPLACE "^juce::" "" dependency "${dependency}")
            if(dependency MATCHES "^juce_")
                list(APPEND pending ${dependency})
            endif()
        endforeach()
    endwhile()
    set(${out_var} ${closure} PARENT_SCOPE)
endfunction()

# Lets target include the headers of the given JUCE modules (and of their dependencies), and no others.
# Its consumers see them too when scope is PUBLIC.
function(talven_use_juce_modules target scope)
    talven_juce_module_closure(modules ${ARGN})
    set(view "${TALVEN_FLOOR_VIEWS}/juce/${target}")
    file(REMOVE_RECURSE "${view}")
    file(MAKE_DIRECTORY "${view}")
    foreach(module IN LISTS modules)
        get_target_property(module_path juce::${module} INTERFACE_JUCE_MODULE_PATH)
        file(CREATE_LINK "${module_path}/${module}" "${view}/${module}" SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} "${view}")
endfunction()

# Compiles target's own code as JUCE itself was compiled, under JUCE's recommended warnings (which
# TalvenEQ passes on) made errors, and links it with JUCE. Linking TalvenEQ passes
# on the definitions its users share (the modules, the plug-in's facts); the ones it keeps to itself
# (which format is built) go to target alone, so that the format wrappers keep their own.
function(talven_link_juce target)
    target_link_libraries(${target} PUBLIC TalvenEQ)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:TalvenEQ,COMPILE_DEFINITIONS>)
    if(TALVEN_WERROR AND NOT WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    # As the shared code is built: position independent and hidden, so that the plug-in's binaries
    # export what they did.
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# talven_add_floor(<floor> [FLOORS <floor>...] [JUCE_MODULES <module>...] [LIBRARIES <library>...])
# The library talven_<floor> of src/<floor>, using the floors and JUCE modules named.
function(talven_add_floor floor)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FLOORS;JUCE_MODULES;LIBRARIES")
    set(target talven_${floor})
    set(folder "${PROJECT_SOURCE_DIR}/src/${floor}")
    file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
    # The Standalone's entry point belongs to its executable.
    list(FILTER sources EXCLUDE REGEX "/StandaloneMain\\.cpp$")
    add_library(${target} STATIC ${sources})

    set(view "${TALVEN_FLOOR_VIEWS}/src/${floor}")
    file(REMOVE_RECURSE "${view}")
    file(MAKE_DIRECTORY "${view}")
    file(CREATE_LINK "${folder}" "${view}/${floor}" SYMBOLIC)
    target_include_directories(${target} PUBLIC "${view}")

    list(TRANSFORM arg_FLOORS PREPEND talven_)
    target_link_libraries(${target} PUBLIC ${arg_FLOORS} ${arg_LIBRARIES})
    talven_use_juce_modules(${target} PUBLIC ${arg_JUCE_MODULES})
    talven_link_juce(${target})
endfunction()

talven_add_floor(dsp
    JUCE_MODULES juce_core juce_audio_basics juce_dsp)
# Japanese texts are drawn in the typeface fontconfig prefers for the language.
if(NOT WIN32)
    set(platform_libraries PkgConfig::TALVEN_FONTCONFIG)
endif()
talven_add_floor(platform
    JUCE_MODULES juce_core juce_graphics
    LIBRARIES ${platform_libraries})
talven_add_floor(core
    FLOORS dsp
    JUCE_MODULES juce_data_structures juce_audio_processors)
talven_add_floor(presets
    FLOORS core platform
    JUCE_MODULES juce_data_structures juce_audio_processors)
talven_add_floor(update
    FLOORS core platform
    JUCE_MODULES juce_core juce_gui_basics)
talven_add_floor(editor
    FLOORS presets update
    JUCE_MODULES juce_gui_basics juce_audio_processors)
talven_add_floor(plugin
    FLOORS editor
    JUCE_MODULES juce_events juce_audio_processors)
