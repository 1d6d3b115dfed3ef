# td_add_layer(<target> FOLDER <dir> [SOURCES <files>...] DEPENDS <targets>...)
# One layer of the library: the files of <dir> (every *.h and *.cc, subfolders
# included) form target <target>, linked to exactly the layers it DEPENDS on.
# Its SOURCES default to the folder's *.cc files; a STATIC library is made, or
# an OBJECT library with OBJECT (its objects go into whatever links it
# directly), or an INTERFACE library when the layer has headers only.
#
# Before the target builds, cmake/check_includes.py reads every include of
# the folder: one of a layer not named in DEPENDS fails the build. So a layer
# sees only what it declares, whatever the include path allows.
function(td_add_layer target)
  cmake_parse_arguments(L "OBJECT" "FOLDER" "SOURCES;DEPENDS" ${ARGN})
  if(NOT L_FOLDER OR NOT IS_DIRECTORY ${L_FOLDER})
    message(FATAL_ERROR "td_add_layer(${target}): FOLDER ${L_FOLDER} is not a folder")
  endif()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${L_FOLDER}/*.h ${L_FOLDER}/*.cc)
  if(NOT L_SOURCES)
    set(L_SOURCES ${files})
    list(FILTER L_SOURCES INCLUDE REGEX "\\.cc$")
  endif()

  if(NOT L_SOURCES)
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  else()
    if(L_OBJECT)
      add_library(${target} OBJECT ${L_SOURCES})
    else()
      add_library(${target} STATIC ${L_SOURCES})
    endif()
    target_link_libraries(${target} PRIVATE td_warnings)
    set(scope PUBLIC)
  endif()
  target_include_directories(${target} ${scope} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include)
  target_link_libraries(${target} ${scope} ${L_DEPENDS})

  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.includes)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${Python3_EXECUTABLE} ${TD_CHECK_INCLUDES} --layer ${target} --depends ${L_DEPENDS}
            --root ${CMAKE_SOURCE_DIR}/src --stamp ${stamp} -- ${files}
    DEPENDS ${files} ${TD_CHECK_INCLUDES}
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()

set(TD_CHECK_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/check_includes.py)
