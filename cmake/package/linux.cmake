# Linux: pkg-config file, and the tools find the library relative to
# themselves wherever the tree is installed or unpacked.
file(RELATIVE_PATH td_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
foreach(tool tdctl tdhost)
  if(TARGET ${tool})
    set_target_properties(${tool} PROPERTIES INSTALL_RPATH "$ORIGIN/${td_bin_to_lib}")
  endif()
endforeach()

# A relocatable .pc: the prefix is found from the file's own place.
file(RELATIVE_PATH td_pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" td_pc_to_prefix "${td_pc_to_prefix}")
configure_file(${TD_PACKAGE_DIR}/tdapi.pc.in ${CMAKE_CURRENT_BINARY_DIR}/package/tdapi.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/tdapi.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# tdctl's manual page and bash completion, made by the program itself when
# the tree is installed (so an install after building tdctl alone, as the
# demo does, has them too), then installed as files.
if(TARGET tdctl)
  set(td_ctl_pages ${CMAKE_CURRENT_BINARY_DIR}/package)
  install(CODE "
    set(TDCTL \"$<TARGET_FILE:tdctl>\")
    set(MANUAL \"${td_ctl_pages}/tdctl.1\")
    set(COMPLETION \"${td_ctl_pages}/tdctl.bash\")
    include(\"${TD_PACKAGE_DIR}/tdctl_manual.cmake\")
  " COMPONENT runtime)
  install(FILES ${td_ctl_pages}/tdctl.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
  install(FILES ${td_ctl_pages}/tdctl.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME tdctl COMPONENT runtime)
endif()
