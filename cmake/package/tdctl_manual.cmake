# Writes tdctl's manual page and bash completion with the built program, so
# that both say what its help says. Run by the install step (with TDCTL,
# MANUAL and COMPLETION set), or on its own:
#   cmake -DTDCTL=program -DMANUAL=tdctl.1 -DCOMPLETION=tdctl.bash -P tdctl_manual.cmake
get_filename_component(td_ctl_dir ${MANUAL} DIRECTORY)
file(MAKE_DIRECTORY ${td_ctl_dir})
function(td_ctl_write file)
  execute_process(COMMAND ${TDCTL} ${ARGN} OUTPUT_FILE ${file}.new RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tdctl ${ARGN} failed: ${rc}")
  endif()
  file(RENAME ${file}.new ${file})
endfunction()
td_ctl_write(${MANUAL} help --man)
td_ctl_write(${COMPLETION} completion bash)
