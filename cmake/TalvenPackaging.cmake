# What the packages install, and the packaging files configured from the facts the build already
# holds: the product and maker names from the plug-in target, the version from the project, the LV2
# URI and the maker's site from where they are defined. The package scripts read those facts from
# package.env in the build folder, so no script repeats them.

get_target_property(TALVEN_PRODUCT_NAME TalvenEQ JUCE_PRODUCT_NAME)
get_target_property(TALVEN_COMPANY_NAME TalvenEQ JUCE_COMPANY_NAME)

# One lower-case name without spaces for the Debian package, the commands and the icon.
string(TOLOWER "${TALVEN_PRODUCT_NAME}" TALVEN_PACKAGE_NAME)
string(REPLACE " " "-" TALVEN_PACKAGE_NAME "${TALVEN_PACKAGE_NAME}")
# The Windows installer keeps the name's capitals: TALVEN-EQ-Free-<version>-win64-setup.exe.
string(REPLACE " " "-" installer_base "${TALVEN_PRODUCT_NAME}")
set(TALVEN_INSTALLER_FILE "${installer_base}-${PROJECT_VERSION}-win64-setup.exe")

set(TALVEN_PACKAGE_MAINTAINER "${TALVEN_COMPANY_NAME} <packages@${TALVEN_MAKER_DOMAIN}>" CACHE STRING
    "Maintainer of the Debian package and author of its changelog entry")

# The date of the changelog entry and the man pages: SOURCE_DATE_EPOCH when set (the package
# script sets it to the last commit's time), so that rebuilding the same commit gives the same files.
string(TIMESTAMP TALVEN_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP TALVEN_MAN_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP TALVEN_COPYRIGHT_YEAR "%Y" UTC)

set(packaging_dir "${PROJECT_SOURCE_DIR}/packaging")
set(packaging_out "${CMAKE_BINARY_DIR}/packaging")
# Configured, then written with the generator expressions evaluated (the built VST3 bundle's path,
# where the build has the VST3: the sanitizer builds have no formats).
if(TARGET TalvenEQ_VST3)
    set(TALVEN_VST3_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:TalvenEQ_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
endif()
configure_file("${packaging_dir}/package.env.in" "${packaging_out}/package.env.in" @ONLY)
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/package.env" INPUT "${packaging_out}/package.env.in")

if(WIN32)
    # The Windows installer (NSIS): scripts/windows/package-installer.sh runs makensis on it.
    file(TO_NATIVE_PATH "${PROJECT_SOURCE_DIR}/LICENSE" TALVEN_LICENSE_FILE)
    configure_file("${packaging_dir}/windows/installer.nsi.in" "${packaging_out}/installer.nsi" @ONLY)
    # The VST3 module carries the maker, the product and the version, as Windows shows them.
    configure_file("${packaging_dir}/windows/version.rc.in" "${packaging_out}/version.rc" @ONLY)
    if(TARGET TalvenEQ_VST3)
        target_sources(TalvenEQ_VST3 PRIVATE "${packaging_out}/version.rc")
        # Shipped without its symbols: a third of the size (nothing on Windows reads GCC's debug data).
        target_link_options(TalvenEQ_VST3 PRIVATE $<$<CONFIG:Release>:-s>)
    endif()
    return()
endif()

if(NOT (TALVEN_BUILD_FORMATS AND TALVEN_BUILD_TOOLS))
    return()
endif()

configure_file("${packaging_dir}/linux/app.desktop.in" "${packaging_out}/${TALVEN_PACKAGE_NAME}.desktop" @ONLY)
configure_file("${packaging_dir}/linux/app.1.in" "${packaging_out}/${TALVEN_PACKAGE_NAME}.1" @ONLY)
# What help2man adds to talven-render's manual page beyond its --help text.
configure_file("${packaging_dir}/linux/render.h2m.in" "${packaging_out}/talven-render.h2m" @ONLY)
configure_file("${packaging_dir}/linux/copyright.in" "${packaging_out}/copyright" @ONLY)
configure_file("${packaging_dir}/linux/changelog.in" "${packaging_out}/changelog" @ONLY)
configure_file("${packaging_dir}/linux/control.in" "${packaging_out}/control" @ONLY)

# Where Linux hosts look for system-wide plug-ins; the commands without spaces in their names.
foreach(format VST3 LV2)
    string(TOLOWER ${format} format_folder)
    install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:TalvenEQ_${format},JUCE_PLUGIN_ARTEFACT_FILE>>"
            DESTINATION lib/${format_folder} USE_SOURCE_PERMISSIONS)
endforeach()
install(PROGRAMS "$<GENEX_EVAL:$<TARGET_PROPERTY:TalvenEQ_Standalone,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION bin RENAME ${TALVEN_PACKAGE_NAME})
install(TARGETS talven-render RUNTIME DESTINATION bin)

install(FILES "${packaging_out}/${TALVEN_PACKAGE_NAME}.desktop" DESTINATION share/applications)
install(FILES "${packaging_dir}/icon/app.svg"
        DESTINATION share/icons/hicolor/scalable/apps RENAME ${TALVEN_PACKAGE_NAME}.svg)
install(FILES "${packaging_out}/${TALVEN_PACKAGE_NAME}.1" DESTINATION share/man/man1)
install(FILES "${packaging_out}/copyright" "${packaging_out}/changelog"
        DESTINATION share/doc/${TALVEN_PACKAGE_NAME})
