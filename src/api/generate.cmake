# The export table's generated files (tools/gen/exports.py reads
# src/api/exports.tbl). Included by src/api/CMakeLists.txt; sets
# TD_API_GENERATED_SOURCES, TD_API_DEF_FILE and TD_API_VERSION_SCRIPT and
# defines td_generated.
#
# The files are written once at configure time too, so that targets which only
# include a generated list (controller_slots.inc, catalogue_rows.inc) find it
# from the first build on; add_dependencies(<target> td_generated) keeps them
# current afterwards.
#
# The checked-in public declarations (include/tdapi/tdapi_exports.h) are
# written by the same step: a change of the table or of its generator
# re-runs the configure step, which refreshes the header before anything
# compiles, so no build ever compiles against a stale one. The file is
# written only when its text changes (a read-only tree whose header is
# current builds as it is), and is no output of the build: cleaning the
# build tree never deletes it.

set(TD_EXPORT_TABLE ${CMAKE_CURRENT_LIST_DIR}/exports.tbl)
# What the public header says about each export; the generator reads it
# beside the table.
set(TD_EXPORT_DOC_TABLE ${CMAKE_CURRENT_LIST_DIR}/exports_doc.tbl)
set(TD_EXPORT_GENERATOR ${CMAKE_SOURCE_DIR}/tools/gen/exports.py)
file(GLOB TD_EXPORT_GENERATOR_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen/*.py)
set(TD_EXPORTS_HEADER ${CMAKE_SOURCE_DIR}/include/tdapi/tdapi_exports.h)

set(TD_EXPORT_OUTPUTS
  ${TD_GEN_DIR}/catalogue_exports.cc
  ${TD_GEN_DIR}/handle_twins.cc
  ${TD_GEN_DIR}/ordinal_resolver.cc
  ${TD_GEN_DIR}/tdapi.def
  ${TD_GEN_DIR}/tdapi.map
  ${TD_GEN_DIR}/controller_slots.inc
  ${TD_GEN_DIR}/controller_slot_counts.h
  ${TD_GEN_DIR}/catalogue_rows.inc
  ${TD_GEN_DIR}/export_rows.inc
  ${TD_GEN_DIR}/twin_rows.inc
  ${TD_GEN_DIR}/row_kinds.inc
  ${TD_GEN_DIR}/later_ordinals.inc
  ${TD_GEN_DIR}/extension_rows.inc
  ${TD_GEN_DIR}/xml_members.cc
  ${TD_GEN_DIR}/xml_member_rows.inc
  ${TD_GEN_DIR}/public/tdapi/tdapi_exports.h)

set(td_export_command ${Python3_EXECUTABLE} ${TD_EXPORT_GENERATOR}
  --table ${TD_EXPORT_TABLE} --out ${TD_GEN_DIR} --header ${TD_EXPORTS_HEADER})

execute_process(COMMAND ${td_export_command} RESULT_VARIABLE td_export_result)
if(NOT td_export_result EQUAL 0)
  message(FATAL_ERROR "tools/gen/exports.py failed on ${TD_EXPORT_TABLE}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${TD_EXPORT_TABLE} ${TD_EXPORT_DOC_TABLE} ${TD_EXPORT_GENERATOR_FILES})

add_custom_command(
  OUTPUT ${TD_EXPORT_OUTPUTS}
  COMMAND ${td_export_command}
  # The generator leaves unchanged files alone; touching them keeps the
  # outputs newer than the table so the command does not run every build.
  COMMAND ${CMAKE_COMMAND} -E touch_nocreate ${TD_EXPORT_OUTPUTS}
  DEPENDS ${TD_EXPORT_TABLE} ${TD_EXPORT_DOC_TABLE} ${TD_EXPORT_GENERATOR_FILES}
  COMMENT "Generating the exports from src/api/exports.tbl"
  VERBATIM)
add_custom_target(td_generated DEPENDS ${TD_EXPORT_OUTPUTS})

set(TD_API_GENERATED_SOURCES ${TD_GEN_DIR}/catalogue_exports.cc ${TD_GEN_DIR}/handle_twins.cc)
if(NOT WIN32)
  list(APPEND TD_API_GENERATED_SOURCES ${TD_GEN_DIR}/ordinal_resolver.cc)
endif()
set(TD_API_DEF_FILE ${TD_GEN_DIR}/tdapi.def)
# The Linux library's dynamic symbols are exactly the table's names.
set(TD_API_VERSION_SCRIPT ${TD_GEN_DIR}/tdapi.map)

# The checked-in public declarations alone, without a build:
#   cmake --build <build dir> --target td_refresh_exports_header
add_custom_target(td_refresh_exports_header
  COMMAND ${Python3_EXECUTABLE} ${TD_EXPORT_GENERATOR} --table ${TD_EXPORT_TABLE}
          --header ${TD_EXPORTS_HEADER}
  COMMENT "Refreshing include/tdapi/tdapi_exports.h from src/api/exports.tbl"
  VERBATIM)
