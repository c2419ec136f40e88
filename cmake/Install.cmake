# What `cmake --install` puts where a musician's hosts and desktop look without any
# setting, and the Debian package made from the same rules (`cpack -G DEB` in the
# build folder). Relative destinations fall under the prefix (/usr/local by default,
# /usr in the package); the product's shared data goes to the folder the plug-in
# reads, /opt/Varnek/Tarnovex3, whatever the prefix. DESTDIR stages the whole lot.
#
#   <prefix>/lib/vst3/Tarnovex3.vst3    VST3 bundle
#   <prefix>/lib/lv2/Tarnovex3.lv2      LV2 bundle
#   <prefix>/lib/vst/Tarnovex3.so       the FST build
#   <prefix>/bin/Tarnovex3              Standalone, with its desktop entry and icon
#   /opt/Varnek/Tarnovex3               data.cpt5, Patches/, Wavetables/
#
# The data archive and the initial tables are installed by their own rules
# (DataArchive.cmake, tools/inittables).

install(DIRECTORY "${TVX_VST3_BUNDLE}" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${TVX_LV2_BUNDLE}" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
# The FST module is built as lib<name>.so; hosts list a module by its file name.
install(FILES "$<TARGET_FILE:Tarnovex3_VST>" DESTINATION lib/vst RENAME Tarnovex3.so)
# The bundles and the module are copied as files: when the install strips its
# binaries (`--strip`, the package), these are stripped as the targets' are.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        set(tvx_installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
        file(GLOB_RECURSE tvx_plugin_binaries
             \"\${tvx_installed}/lib/vst3/Tarnovex3.vst3/*.so\"
             \"\${tvx_installed}/lib/lv2/Tarnovex3.lv2/*.so\"
             \"\${tvx_installed}/lib/vst/Tarnovex3.so\")
        foreach(binary IN LISTS tvx_plugin_binaries)
            execute_process(COMMAND \"${CMAKE_STRIP}\" \"\${binary}\" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")
install(TARGETS Tarnovex3_Standalone RUNTIME DESTINATION bin)

install(DIRECTORY "${TVX_FACTORY_PATCH_DIR}/" DESTINATION "${TVX_COMMON_DATA_DIR}/Patches")

# The desktop's entry and icon of the Standalone; the icon is drawn by the artwork
# generator in the sizes the icon theme looks for.
set(TVX_ICON_DIR "${CMAKE_BINARY_DIR}/icons")
add_custom_command(OUTPUT "${TVX_ICON_DIR}/256x256/apps/tarnovex3.png"
    COMMAND tvx_artgen icons "${TVX_ICON_DIR}" "${TVX_ROBOTO_FONT_DIR}" "${TVX_LATO_FONT_DIR}"
    DEPENDS tvx_artgen
    COMMENT "Drawing the desktop icon"
    VERBATIM)
add_custom_target(TarnovexIcons ALL DEPENDS "${TVX_ICON_DIR}/256x256/apps/tarnovex3.png")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/tarnovex3.desktop" DESTINATION share/applications)
install(DIRECTORY "${TVX_ICON_DIR}/" DESTINATION share/icons/hicolor)

# What every Debian package carries beside its files: the copyright notices (ours
# and those of the embedded typefaces), the changelog, the Standalone's manual page
# and the reason the package writes into /opt.
set(TVX_DEB_VERSION "${PROJECT_VERSION}-1")
configure_file("${CMAKE_SOURCE_DIR}/packaging/changelog.Debian.in" "${CMAKE_BINARY_DIR}/packaging/changelog.Debian" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/packaging/Tarnovex3.1" "${CMAKE_BINARY_DIR}/packaging/Tarnovex3.1" COPYONLY)
execute_process(COMMAND gzip -n -9 -f -k "${CMAKE_BINARY_DIR}/packaging/changelog.Debian" "${CMAKE_BINARY_DIR}/packaging/Tarnovex3.1")
install(FILES "${CMAKE_BINARY_DIR}/packaging/Tarnovex3.1.gz" DESTINATION share/man/man1)
install(FILES
        "${CMAKE_SOURCE_DIR}/packaging/copyright"
        "${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz"
        "${CMAKE_SOURCE_DIR}/modules/VK_Shared_Lib/GUI/Fonts/Lato-copyright.txt"
        "${CMAKE_SOURCE_DIR}/modules/VK_Shared_Lib/GUI/Fonts/RobotoCondensed-copyright.txt"
    DESTINATION share/doc/tarnovex3)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/lintian-overrides"
    DESTINATION share/lintian/overrides RENAME tarnovex3)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnovex3)
set(CPACK_PACKAGE_VENDOR Varnek)
set(CPACK_PACKAGE_CONTACT "Varnek <support@varnek.dev>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "polyphonic wavetable synthesizer (VST3, LV2, FST build, Standalone)")
set(CPACK_PACKAGE_DESCRIPTION
"Tarnovex3 is a polyphonic wavetable synthesizer: two wavetable oscillators
per voice, a dual nonlinear filter, envelopes, two LFOs, unison, chord memory,
an arpeggiator, four macros, and chorus, echo and reverb. This package holds
the VST3 and LV2 plug-ins, the FST build of the VST2-style module and the
Standalone application, with the artwork, the factory patches and the initial
wavetables.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://varnek.dev")
# The libraries the binaries link, found by dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
