# td_add_layer(<target> FOLDER <dir> [SOURCES <files>...] DEPENDS <targets>...)
# One layer of the library: the files of <dir> (every *.h and *.cc, subfolders
# included) form target <target>, linked to exactly the layers it DEPENDS on.
# Its SOURCES default to the folder's *.cc files; a STATIC library is made, or
# an OBJECT library with OBJECT (its objects go into whatever links it
# directly), or an INTERFACE library when the layer has headers only.
#
# Before the target builds, cmake/check_includes.py reads every include of
# the folder: one of a layer not named in DEPENDS fails the build, and so does
# an operating-system header anywhere but in src/platform/. So a layer sees
# only what it declares, whatever the include path allows.
#
# td_check_includes(<name> FOLDER <dir> [TARGETS <targets>...] DEPENDS <parts>...)
# The same check for a folder of tools/: its files may include the parts
# named in DEPENDS (library layers such as td_platform, and other tools'
# folders as tools/<tool>) besides the public headers and the generated
# lists; the TARGETS built from the folder wait for the check.
function(td_add_layer target)
  cmake_parse_arguments(L "OBJECT" "FOLDER" "SOURCES;DEPENDS" ${ARGN})
  td_folder_files(files "${L_FOLDER}" "td_add_layer(${target})")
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

  td_include_check(${target} ${L_FOLDER} "${files}" "${L_DEPENDS}")
  add_dependencies(${target} ${target}_includes)
  # The status header is checked against its list before anything compiles.
  if(TARGET td_status)
    add_dependencies(${target} td_status)
  endif()
endfunction()

function(td_check_includes name)
  cmake_parse_arguments(C "" "FOLDER" "TARGETS;DEPENDS" ${ARGN})
  td_folder_files(files "${C_FOLDER}" "td_check_includes(${name})")
  file(RELATIVE_PATH part ${CMAKE_SOURCE_DIR} ${C_FOLDER})
  td_include_check(${name} ${C_FOLDER} "${files}" "${C_DEPENDS}" LAYER ${part})
  foreach(target ${C_TARGETS})
    add_dependencies(${target} ${name}_includes)
  endforeach()
endfunction()

# The *.h and *.cc files of `folder`, subfolders included, in `out`; a
# FOLDER that is none stops the configure, naming `caller`.
function(td_folder_files out folder caller)
  if(NOT folder OR NOT IS_DIRECTORY ${folder})
    message(FATAL_ERROR "${caller}: FOLDER ${folder} is not a folder")
  endif()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.cc)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The target <name>_includes that runs the checker over `files`; the part
# checked is <name>, or LAYER when given.
function(td_include_check name folder files depends)
  cmake_parse_arguments(I "" "LAYER" "" ${ARGN})
  if(NOT I_LAYER)
    set(I_LAYER ${name})
  endif()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.includes)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${Python3_EXECUTABLE} ${TD_CHECK_INCLUDES} --layer ${I_LAYER} --depends ${depends}
            --root ${CMAKE_SOURCE_DIR}/src --root ${CMAKE_SOURCE_DIR}
            --seam ${CMAKE_SOURCE_DIR}/src/platform --stamp ${stamp} -- ${files}
    DEPENDS ${files} ${TD_CHECK_INCLUDES}
    COMMENT "Checking the includes of ${I_LAYER}"
    VERBATIM)
  add_custom_target(${name}_includes ALL DEPENDS ${stamp})
endfunction()

set(TD_CHECK_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/check_includes.py)
