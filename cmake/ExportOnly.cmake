# ovra_export_only(TARGET SYMBOLS...): the shared object TARGET exports the C symbols SYMBOLS and
# nothing else. A host loads every plug-in into one process; a symbol a plug-in exports can be
# bound to a namesake already in the host's global scope (another plug-in loaded with
# RTLD_GLOBAL, a host built on the same framework, any library), and the plug-in's own calls then
# run that code. A linker version script makes every other symbol local, whatever visibility the
# static libraries and the framework's modules were compiled with, so that the linker binds our
# calls to our definitions. A listed symbol the target does not define fails the link.
function(ovra_export_only target)
    if(ARGC LESS 2)
        message(FATAL_ERROR "ovra_export_only(${target}): name the symbols to export")
    endif()
    set(symbols ${ARGN})
    list(JOIN symbols ";\n        " globals)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}-exports.map")
    file(CONFIGURE OUTPUT "${script}" CONTENT "{\n    global:\n        ${globals};\n    local:\n        *;\n};\n" @ONLY)
    target_link_options(${target} PRIVATE "LINKER:--version-script=${script}" "LINKER:--no-undefined-version")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
endfunction()
