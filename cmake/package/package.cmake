# Install tree, CMake package, pkg-config file and CPack packages of TDAPI.
# Included once at the end of the top-level CMakeLists.txt, after every
# target exists; everything here is about laying out what the build made.
#
#   include/tdapi/                the public headers
#   lib/libtdapi.so.1.x.y         Linux, SONAME libtdapi.so.1, with the
#   lib/pkgconfig/tdapi.pc        pkg-config file
#   bin/TDAPI.dll                 Windows, with lib/libTDAPI.dll.a (MinGW),
#   lib/TDAPI.lib, lib/TDAPI.def  the MSVC import library and the .def
#   lib/cmake/tdapi/              find_package(tdapi CONFIG): tdapi::tdapi
#   bin/tdctl, bin/tdhost         the tools
#   lib/libtduser.so, bin/TDUSER.DLL  the reference user extension
#   share/man/man1/tdctl.1,       Linux: tdctl's manual page and bash
#   share/bash-completion/...     completion, made by tdctl from its help
#   share/doc/tdapi/              README and the documents
if(NOT TARGET tdapi)
  return()
endif()

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The SONAME is libtdapi.so.<major>: the major version is raised only when an
# export changes incompatibly.
set(TD_PACKAGE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TD_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tdapi)

# Consumers see the installed headers; inside the build tree the sources.
set_target_properties(tdapi PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
  "$<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>;$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
if(NOT WIN32)
  set_target_properties(tdapi PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
endif()

install(TARGETS tdapi EXPORT tdapiTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
# The whole folder: every public header there is part of the interface.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/tdapi DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development)

install(EXPORT tdapiTargets NAMESPACE tdapi:: DESTINATION ${TD_CMAKE_PACKAGE_DIR}
  COMPONENT development)
configure_package_config_file(${TD_PACKAGE_DIR}/tdapiConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/package/tdapiConfig.cmake
  INSTALL_DESTINATION ${TD_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/package/tdapiConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/tdapiConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/package/tdapiConfigVersion.cmake
  DESTINATION ${TD_CMAKE_PACKAGE_DIR} COMPONENT development)

if(WIN32)
  include(${TD_PACKAGE_DIR}/windows.cmake)
else()
  include(${TD_PACKAGE_DIR}/linux.cmake)
endif()

# The tools, linked against the installed library. tdhost is left out of an
# install of a tree that has not built it (the demo builds only tdctl).
if(TARGET tdctl)
  install(TARGETS tdctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endif()
if(TARGET tdhost)
  install(TARGETS tdhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime OPTIONAL)
  install(CODE "
    if(NOT EXISTS \"$<TARGET_FILE:tdhost>\")
      message(STATUS \"Not installed: tdhost, which this tree has not built \"
                     \"(cmake --build <dir> --target tdhost)\")
    endif()
  " COMPONENT runtime)
endif()
if(TARGET tduser)
  # The reference user extension beside the library, where the library's
  # load by name finds it: lib/libtduser.so (libtdapi.so's run path is its
  # own folder), bin/TDUSER.DLL beside TDAPI.dll.
  install(TARGETS tduser
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
endif()

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)

include(${TD_PACKAGE_DIR}/cpack.cmake OPTIONAL)
