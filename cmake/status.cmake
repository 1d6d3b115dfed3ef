# The result codes and transport statuses from their one list,
# src/api/status.tbl (tools/gen/status.py): tdctl's rows (status_rows.inc in
# the generated folder), and a check that the checked-in public header
# include/tdapi/tdapi_status.h says what the list says. A stale header stops
# the build at once with the command that refreshes it, before anything
# compiles against it: every layer (cmake/layers.cmake) depends on td_status.
set(TD_STATUS_LIST ${CMAKE_SOURCE_DIR}/src/api/status.tbl)
set(TD_STATUS_GENERATOR ${CMAKE_SOURCE_DIR}/tools/gen/status.py)
set(TD_STATUS_HEADER ${CMAKE_SOURCE_DIR}/include/tdapi/tdapi_status.h)
set(td_status_stamp ${CMAKE_BINARY_DIR}/td_status.checked)

# Written at configure time too, so that the first build finds the rows.
execute_process(COMMAND ${Python3_EXECUTABLE} ${TD_STATUS_GENERATOR} --list ${TD_STATUS_LIST}
                        --out ${TD_GEN_DIR} RESULT_VARIABLE td_status_result)
if(NOT td_status_result EQUAL 0)
  message(FATAL_ERROR "tools/gen/status.py failed on ${TD_STATUS_LIST}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TD_STATUS_LIST})

add_custom_command(
  OUTPUT ${TD_GEN_DIR}/status_rows.inc ${td_status_stamp}
  COMMAND ${Python3_EXECUTABLE} ${TD_STATUS_GENERATOR} --list ${TD_STATUS_LIST}
          --out ${TD_GEN_DIR} --check ${TD_STATUS_HEADER} --stamp ${td_status_stamp}
  COMMAND ${CMAKE_COMMAND} -E touch_nocreate ${TD_GEN_DIR}/status_rows.inc
  DEPENDS ${TD_STATUS_LIST} ${TD_STATUS_GENERATOR} ${TD_STATUS_HEADER}
  COMMENT "Checking include/tdapi/tdapi_status.h against src/api/status.tbl"
  VERBATIM)
add_custom_target(td_status DEPENDS ${TD_GEN_DIR}/status_rows.inc ${td_status_stamp})

# One line to refresh the checked-in header after a change of the list:
#   cmake --build <build dir> --target td_refresh_status_header
add_custom_target(td_refresh_status_header
  COMMAND ${Python3_EXECUTABLE} ${TD_STATUS_GENERATOR} --list ${TD_STATUS_LIST}
          --header ${TD_STATUS_HEADER}
  COMMENT "Refreshing include/tdapi/tdapi_status.h from src/api/status.tbl"
  VERBATIM)
