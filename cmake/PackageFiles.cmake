# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged files, before it packs them, whatever
# install() rule put them there: every ELF file loses its symbols and the compiler's notes, with
# the options of Debian's dh_strip, and a shared object loses the executable bits the linker
# gave it, as dh_fixperms does (a plug-in is loaded, never run).
set(staging "${CPACK_TEMPORARY_DIRECTORY}")
if(staging STREQUAL "" OR NOT IS_DIRECTORY "${staging}")
    message(FATAL_ERROR "PackageFiles: CPack gave no staging folder")
endif()
if(NOT CPACK_OVRA_STRIP)
    message(FATAL_ERROR "PackageFiles: the build found no strip program")
endif()

file(GLOB_RECURSE staged LIST_DIRECTORIES false "${staging}/*")
foreach(file IN LISTS staged)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    execute_process(COMMAND "${CPACK_OVRA_STRIP}" --strip-unneeded --remove-section=.comment
                            --remove-section=.note "${file}"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "PackageFiles: ${CPACK_OVRA_STRIP} failed on ${file}")
    endif()
    if(file MATCHES "\\.so(\\.[0-9]+)*$")
        file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
endforeach()
