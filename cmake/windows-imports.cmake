# Import libraries for system DLLs, made from small .def files that list only
# the functions called. -k drops the @n suffix from the imported names, as the
# system DLLs export them undecorated.
function(trovik_import_library target def)
  set(lib ${CMAKE_CURRENT_BINARY_DIR}/${target}.lib)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${TROVIK_DLLTOOL} -m i386 -k -d ${def} -l ${lib}
    DEPENDS ${def}
    COMMENT "Import library ${target}.lib"
    VERBATIM)
  add_custom_target(${target}_implib DEPENDS ${lib})
  add_library(${target} INTERFACE)
  add_dependencies(${target} ${target}_implib)
  target_link_libraries(${target} INTERFACE ${lib})
endfunction()
