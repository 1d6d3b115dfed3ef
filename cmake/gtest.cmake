# GoogleTest: the system package natively, Debian's sources when cross-building.
if(CMAKE_CROSSCOMPILING)
  set(TD_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TD_GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(t gtest gtest_main gmock)
    if(NOT TARGET GTest::${t})
      add_library(GTest::${t} ALIAS ${t})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()

# The native tdhost program that the Windows build's HOSTS tests run against.
# TD_TDHOST is the tdhost program that test scripts start: the native one
# under the cross build (Wine runs only the program under test), else the
# one built here.
if(CMAKE_CROSSCOMPILING)
  set(TD_NATIVE_TDHOST ${CMAKE_SOURCE_DIR}/build/native/tools/tdhost/tdhost
      CACHE FILEPATH "The native tdhost program the Windows tests run against")
  set(TD_TDHOST ${TD_NATIVE_TDHOST})
else()
  set(TD_TDHOST $<TARGET_FILE:tdhost>)
endif()

# Every test labelled "threads": what the tsan preset builds and runs.
add_custom_target(td_threads_tests)

# td_add_test(<name> SOURCES … [LIBS …] [LABELS …] [NETNS] [HOSTS] [WRAP …]):
# one CTest test per GoogleTest program. Under the cross build the program
# runs through CMAKE_CROSSCOMPILING_EMULATOR (scripts/wine-run).
# NETNS runs it in a private network namespace (fixed ports 5566/5568,
# broadcasts); HOSTS (which implies NETNS)
# gives it the simulated controller hosts: natively it runs them in its own
# process, the Windows build under Wine finds them in the native tdhost
# program that tests/connection/with-native-host starts beside it.
function(td_add_test name)
  cmake_parse_arguments(T "NETNS;HOSTS" "" "SOURCES;LIBS;LABELS;WRAP" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main td_warnings)
  if(WIN32)
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
  set(cmd $<TARGET_FILE:${name}>)
  if(CMAKE_CROSSCOMPILING)
    set(cmd ${CMAKE_CROSSCOMPILING_EMULATOR} ${cmd})
  endif()
  if(T_HOSTS)
    set(T_NETNS TRUE)
    if(CMAKE_CROSSCOMPILING)
      set(cmd ${CMAKE_SOURCE_DIR}/tests/connection/with-native-host ${TD_NATIVE_TDHOST} ${cmd})
    endif()
  endif()
  if(T_NETNS)
    set(cmd ${CMAKE_SOURCE_DIR}/scripts/netns-run ${cmd})
  endif()
  # WRAP: a command that runs the test inside what it makes (a test LAN).
  if(T_WRAP)
    set(cmd ${T_WRAP} ${cmd})
  endif()
  add_test(NAME ${name} COMMAND ${cmd})
  if("threads" IN_LIST T_LABELS)
    add_dependencies(td_threads_tests ${name})
  endif()
  # A filter or a registration that selects no test is a failure, not a pass.
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS "${T_LABELS}"
                       FAIL_REGULAR_EXPRESSION "Running 0 tests from")
  if(CMAKE_CROSSCOMPILING)
    # add_test applies the emulator itself for targets; we built the command
    # by hand so the netns wrapper can come first.
    set_property(TEST ${name} PROPERTY CROSSCOMPILING_EMULATOR "")
  endif()
endfunction()

# td_add_remote_test(<name> SOURCES … [LIBS …] [LABELS …]): a HOSTS test of the
# built library, bound by ordinal as an application binds it, with the remote
# fixture, the recording controller component and user extension, and the
# paths of all three.
function(td_add_remote_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  td_add_test(${name} SOURCES ${T_SOURCES}
    ${CMAKE_SOURCE_DIR}/tests/remote/remote_fixture.cc ${CMAKE_SOURCE_DIR}/tests/connection/hosts.cc
    LIBS td_host td_host_control td_transport_test_support td_test_support td_controller_fixture_api
         td_userdll_fixture_api ${T_LIBS}
    HOSTS LABELS ${T_LABELS})
  td_use_built_library(${name})
endfunction()

# td_use_built_library(<name>): the test program <name> loads the built
# library and the recording controller component and user extension by path
# (TD_TDAPI_PATH, TD_CONTROLLER_FIXTURE_PATH, TD_USERDLL_SYSTEM_DIR), sees
# the sources, the public and generated headers, and is built after them.
function(td_use_built_library name)
  target_include_directories(${name} PRIVATE
    ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/tests
    ${CMAKE_SOURCE_DIR}/tests/remote ${TD_GEN_DIR})
  target_compile_definitions(${name} PRIVATE
    TD_TDAPI_PATH="$<TARGET_FILE:tdapi>"
    TD_CONTROLLER_FIXTURE_PATH="$<TARGET_FILE:td_controller_fixture>"
    TD_USERDLL_SYSTEM_DIR="${CMAKE_BINARY_DIR}/tests/fixtures/userdll/system")
  add_dependencies(${name} tdapi td_controller_fixture td_userdll_system td_generated)
endfunction()

# td_search_env(<out> <dir>): the environment entry that puts <dir> on a
# test's library search path.
function(td_search_env out dir)
  if(CMAKE_CROSSCOMPILING)
    # Wine adds WINEPATH to the Windows PATH that LoadLibrary searches.
    set(${out} "WINEPATH=Z:${dir}" PARENT_SCOPE)
  else()
    set(${out} "LD_LIBRARY_PATH=${dir}" PARENT_SCOPE)
  endif()
endfunction()

# td_add_filtered_run(<name> <program> FILTER <gtest filter> [ENV …]): one
# more CTest run of a td_add_test program, limited to the suites the filter
# selects, with the extra environment entries ENV and the time limit and the
# "no test selected" failure of td_add_test.
function(td_add_filtered_run name program)
  cmake_parse_arguments(F "" "FILTER" "ENV" ${ARGN})
  add_test(NAME ${name} COMMAND ${program})
  set(env "GTEST_FILTER=${F_FILTER}" ${F_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300
                       FAIL_REGULAR_EXPRESSION "Running 0 tests from")
endfunction()
