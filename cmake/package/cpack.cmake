# CPack: Debian packages on Linux, a zip on Windows, of what the install rules
# lay out (library, headers, package files, tools, documents), with the
# programs and libraries stripped.
#   cpack --config <build dir>/CPackConfig.cmake   (scripts/package does both)
#
# Linux, one package per install component:
#   tdapi      runtime: libtdapi.so.1, tdctl, tdhost, the manual page, the
#              completion and the documents
#   tdapi-dev  development: the headers, the libtdapi.so link, the CMake
#              package and tdapi.pc
#   tdapi-dbgsym (a .ddeb): the debug information of tdapi's binaries, under
#              /usr/lib/debug/.build-id/, found there by gdb
# Windows: one zip of everything, stripped. Its debug information (DWARF)
# would serve only gdb, not the MSVC tools of most Windows callers: a
# RelWithDebInfo build tree has it for gdb.
set(CPACK_PACKAGE_NAME tdapi)
set(CPACK_PACKAGE_VENDOR "TDAPI developers")
set(CPACK_PACKAGE_CONTACT "TDAPI developers <tdapi@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Client library of the controller, local and remote mode")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tdapi-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The installed binaries without their symbols and debug sections: a
  # tenth of their size (tdctl.exe from 20 MB to 2).
  set(CPACK_STRIP_FILES ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME tdapi)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME tdapi-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  # The headers and the link belong to exactly this build of the library.
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "tdapi (= ${PROJECT_VERSION})")
  string(CONCAT CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "Client library of the controller, local and remote mode\n"
    "libtdapi.so.1, the tdctl tool with its manual page and completion, and the\n"
    "tdhost controller host simulator.")
  string(CONCAT CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Client library of the controller: development files\n"
    "The headers, the libtdapi.so link, the CMake package (find_package(tdapi))\n"
    "and the pkg-config file tdapi.pc.")
  # The binaries stripped (tdctl from 15 MB to 0.9), and the debug
  # information taken out of them kept in a -dbgsym package: CPack's Debian
  # generator does both from the unstripped files the install step lays out.
  set(CPACK_STRIP_FILES OFF)
  set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
  # Depends from the binaries (dpkg-shlibdeps); the package's own library is
  # found in the build tree.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/src/api)
endif()

include(CPack)
