# CPack: a Debian package on Linux, a zip on Windows, each with everything the
# install rules lay out (library, headers, package files, tools, documents).
#   cpack --config <build dir>/CPackConfig.cmake   (scripts/package does both)
set(CPACK_PACKAGE_NAME tdapi)
set(CPACK_PACKAGE_VENDOR "TDAPI developers")
set(CPACK_PACKAGE_CONTACT "TDAPI developers <tdapi@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Client library of the controller, local and remote mode")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES OFF)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tdapi-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Client library of the controller, local and remote mode\n"
    "libtdapi.so.1 with its header, CMake package and pkg-config file, the tdctl\n"
    "tool and the tdhost controller host simulator.")
  # Depends from the binaries (dpkg-shlibdeps); the package's own library is
  # found in the build tree.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/src/api)
endif()

include(CPack)
