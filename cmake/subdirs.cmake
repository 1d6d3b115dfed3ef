# Adds every immediate subfolder of the calling folder: each area (transport,
# connection, ...) keeps its own list of targets. A subfolder without a
# CMakeLists.txt fails the configuration rather than dropping its tests.
function(td_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child})
      if(NOT EXISTS ${child}/CMakeLists.txt)
        message(FATAL_ERROR "${child} has no CMakeLists.txt")
      endif()
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
