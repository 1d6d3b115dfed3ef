# Windows: the .def beside the import libraries (the MinGW libTDAPI.dll.a is
# the target's own import library).
set(TD_PACKAGE_DEF ${TD_GEN_DIR}/tdapi.def)
install(FILES ${TD_PACKAGE_DEF} DESTINATION ${CMAKE_INSTALL_LIBDIR} RENAME TDAPI.def
  COMPONENT development)
