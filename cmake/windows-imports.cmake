# Import libraries for system DLLs, made from small .def files that list only
# the functions called, with their 32-bit stdcall names (Name@bytes). -k drops
# the @n suffix from the imported names, as the system DLLs export them
# undecorated; 64-bit Windows has one calling convention and no suffix at all,
# so there the .def is used with the suffixes cut off.
include_guard(GLOBAL)
function(trovik_import_library target def)
  set(lib ${CMAKE_CURRENT_BINARY_DIR}/${target}.lib)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    file(READ ${def} text)
    string(REGEX REPLACE "@[0-9]+" "" text "${text}")
    set(def_x64 ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
    file(WRITE ${def_x64} "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
    set(command ${TROVIK_DLLTOOL} -m i386:x86-64 -d ${def_x64} -l ${lib})
  else()
    set(command ${TROVIK_DLLTOOL} -m i386 -k -d ${def} -l ${lib})
  endif()
  add_custom_command(OUTPUT ${lib}
    COMMAND ${command}
    DEPENDS ${def}
    COMMENT "Import library ${target}.lib"
    VERBATIM)
  add_custom_target(${target}_implib DEPENDS ${lib})
  add_library(${target} INTERFACE)
  add_dependencies(${target} ${target}_implib)
  target_link_libraries(${target} INTERFACE ${lib})
endfunction()
