# The Debian package, made by CPack from the install() rules: `cpack` in the build folder (or
# `cmake --build build --target package`) writes ovra_VERSION-REVISION_ARCH.deb there. It holds
#   /usr/lib/lv2/OVRA.lv2              component bundle
#   /usr/bin/ovra                      component standalone
#   /usr/bin/ovra-render               component render
#   /usr/lib/vst3/OVRA.vst3            component vst3
#   /usr/share/doc/ovra/, /usr/share/man/man1/, /usr/share/lintian/overrides/ovra   component doc
# A VST3 bundle joins the package with one rule for the vst3 component; the prefix becomes /usr
# in the package, and lib/vst3 is where VST3 hosts look under it:
#   install(DIRECTORY $<TARGET_FILE_DIR:OVRA_VST3>/../../ DESTINATION lib/vst3/OVRA.vst3
#           COMPONENT vst3 USE_SOURCE_PERMISSIONS)
# (the framework builds the bundle as OVRA.vst3/Contents/x86_64-linux/OVRA.so). Its shared
# object is stripped and its libraries join the dependencies like the others'.

set(ovra_package_dir ${PROJECT_SOURCE_DIR}/packaging/debian)

# The package's version is the changelog's newest entry, so the two cannot disagree; its
# upstream part must be the project's.
file(STRINGS ${ovra_package_dir}/changelog ovra_changelog_top LIMIT_COUNT 1)
if(NOT ovra_changelog_top MATCHES "^ovra \\(([^-]+)-([^)]+)\\) ")
    message(FATAL_ERROR "packaging/debian/changelog: the first line is not 'ovra (VERSION-REVISION) ...'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/debian/changelog: its newest entry is version ${CMAKE_MATCH_1}, "
                        "the project is ${PROJECT_VERSION}; add an entry for ${PROJECT_VERSION}")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})

# Debian wants the changelog compressed with gzip at its highest level, without the name and time
# that would make each build's file differ.
set(ovra_changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(OUTPUT ${ovra_changelog_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
    COMMAND gzip -9 -n -c ${ovra_package_dir}/changelog > ${ovra_changelog_gz}
    DEPENDS ${ovra_package_dir}/changelog
    VERBATIM)

# The manual pages: ovra-render's is its --help, so the two cannot disagree.
find_program(HELP2MAN help2man REQUIRED)
set(ovra_manual_dir ${CMAKE_CURRENT_BINARY_DIR}/packaging/man1)
add_custom_command(OUTPUT ${ovra_manual_dir}/ovra.1.gz ${ovra_manual_dir}/ovra-render.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ovra_manual_dir}
    COMMAND gzip -9 -n -c ${ovra_package_dir}/ovra.1 > ${ovra_manual_dir}/ovra.1.gz
    COMMAND ${HELP2MAN} --no-info --version-string=${PROJECT_VERSION} --section=1
            "--name=render MIDI or a note list through OVRA into an audio file"
            --output=${ovra_manual_dir}/ovra-render.1 $<TARGET_FILE:ovra-render>
    COMMAND gzip -9 -n -f ${ovra_manual_dir}/ovra-render.1
    DEPENDS ${ovra_package_dir}/ovra.1 ovra-render
    VERBATIM)
add_custom_target(ovra_package_docs ALL DEPENDS ${ovra_changelog_gz} ${ovra_manual_dir}/ovra.1.gz
                                                ${ovra_manual_dir}/ovra-render.1.gz)

install(FILES ${ovra_package_dir}/copyright ${ovra_changelog_gz}
        DESTINATION share/doc/ovra COMPONENT doc)
install(FILES ${ovra_manual_dir}/ovra.1.gz ${ovra_manual_dir}/ovra-render.1.gz
        DESTINATION share/man/man1 COMPONENT doc)
install(FILES ${ovra_package_dir}/lintian-overrides
        DESTINATION share/lintian/overrides RENAME ovra COMPONENT doc)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ovra)
set(CPACK_PACKAGE_VENDOR zembrak)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "zembrak <packages@zembrak.audio>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://zembrak.audio)
# dpkg-shlibdeps reads the libraries the binaries link and names the packages that hold them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The framework opens the X11 libraries, and JACK's where it is installed, with dlopen, out of
# dpkg-shlibdeps' sight: the packages that hold them on the build machine are looked up by the
# libraries' names. CPack adds what dpkg-shlibdeps finds to these.
function(ovra_packages_holding out)
    set(packages)
    foreach(library IN LISTS ARGN)
        execute_process(COMMAND dpkg-query -S "*/${library}"
                        OUTPUT_VARIABLE owners RESULT_VARIABLE status ERROR_QUIET)
        if(NOT status EQUAL 0 OR NOT owners MATCHES "^([^:, ]+)")
            message(FATAL_ERROR "no installed package holds ${library} (tools/ensure-packages build installs it)")
        endif()
        list(APPEND packages ${CMAKE_MATCH_1})
    endforeach()
    list(JOIN packages ", " joined)
    set(${out} "${joined}" PARENT_SCOPE)
endfunction()
ovra_packages_holding(ovra_x11_packages
    libX11.so.6 libXext.so.6 libXcursor.so.1 libXinerama.so.1 libXrandr.so.2)
ovra_packages_holding(ovra_jack_package libjack.so.0)
# The panel's text is drawn in the system's sans-serif typeface; a minimal system has none.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${ovra_x11_packages}, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${ovra_jack_package}")
if(TARGET OVRA_VST3)
    set(ovra_plugin_formats "LV2 and VST3 plug-in")
else()
    set(ovra_plugin_formats "LV2 plug-in")
endif()
# Long description lines start with a space in the control file; CPack adds it, and a line of a
# single "." is an empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "monophonic synthesizer, LV2 plug-in and standalone
OVRA is a monophonic synthesizer for Linux audio hosts, one machine of the
TORVALA family by ZEMBRAK. One voice computed at twice the sample rate: two
oscillators that morph from sine through sawtooth to pulse, a sub oscillator
and noise, frequency and ring modulation, a wave folder, drive, a feedback
path, a resonant low-pass/band-pass filter, a ping-pong echo, and an 8 x 8
modulation matrix fed by two LFOs, sample-and-hold, an envelope, velocity,
the modulation wheel and an X/Y pad. Sixteen presets; 96 parameters for host
automation; a panel in Swedish or English.
.
This package holds the ${ovra_plugin_formats} with its X11 editor (for Ardour,
Carla, Reaper, Qtractor, jalv and other hosts), the standalone application
ovra (JACK or ALSA audio, MIDI inputs, an on-screen keyboard), and
ovra-render, which renders MIDI files or note lists through the plug-in into
audio files.")

# One package of every component, the vst3 one included whether or not this build has a rule
# for it.
set(CPACK_COMPONENTS_ALL bundle standalone render vst3 doc)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

# Debian ships binaries without symbols. CPACK_STRIP_FILES strips only what install(TARGETS)
# installs, and the bundles and the standalone are installed as a folder and a renamed
# program, so a script strips every ELF file CPack has staged before it packs them (and makes
# shared objects non-executable).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageFiles.cmake)
set(CPACK_OVRA_STRIP ${CMAKE_STRIP})

include(CPack)
