# Windows: the .def beside the import libraries (the MinGW libTDAPI.dll.a is
# the target's own import library).
set(TD_PACKAGE_DEF ${TD_GEN_DIR}/tdapi.def)
install(FILES ${TD_PACKAGE_DEF} DESTINATION ${CMAKE_INSTALL_LIBDIR} RENAME TDAPI.def
  COMPONENT development)

# TDAPI.lib for applications built with MSVC (or clang in its MSVC mode):
# llvm-dlltool makes it from the same .def, since MinGW's import library
# decorates the names differently from what an MSVC caller looks for.
find_program(TD_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14
  DOC "llvm-dlltool, for the MSVC import library TDAPI.lib")
if(TD_LLVM_DLLTOOL)
  set(TD_MSVC_IMPORT_LIBRARY ${CMAKE_CURRENT_BINARY_DIR}/package/TDAPI.lib)
  add_custom_command(OUTPUT ${TD_MSVC_IMPORT_LIBRARY}
    COMMAND ${CMAKE_COMMAND} -DDEF=${TD_PACKAGE_DEF} -DOUT=${TD_MSVC_IMPORT_LIBRARY}
            -DDLLTOOL=${TD_LLVM_DLLTOOL} -P ${TD_PACKAGE_DIR}/msvc_import_library.cmake
    DEPENDS ${TD_PACKAGE_DEF} ${TD_PACKAGE_DIR}/msvc_import_library.cmake
    COMMENT "MSVC import library TDAPI.lib"
    VERBATIM)
  add_custom_target(td_msvc_import_library ALL DEPENDS ${TD_MSVC_IMPORT_LIBRARY})
  if(TARGET td_generated)
    add_dependencies(td_msvc_import_library td_generated)
  endif()
  # Made with the DLL, so that a tree that built only a tool (the demo) has
  # everything its install lays out.
  add_dependencies(tdapi td_msvc_import_library)
  install(FILES ${TD_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
else()
  message(WARNING "no llvm-dlltool (scripts/install-deps installs llvm): no TDAPI.lib")
endif()
