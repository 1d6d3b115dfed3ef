# cmake -DDEF=<tdapi.def> -DOUT=<TDAPI.lib> -DDLLTOOL=<llvm-dlltool> -P msvc_import_library.cmake
#
# The MSVC import library from the generated .def: every entry imports its
# ordinal under the decorated __stdcall name an MSVC caller links against
# (_Api10@8). An alias line "Api234@16 = Api14@16 @234" becomes an entry of
# its own, "Api234@16 @234": an import library names no internal symbols.
file(STRINGS ${DEF} lines)
set(text "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^([ \t]*[^ \t=]+)[ \t]*=[ \t]*[^ \t]+([ \t]+@)" "\\1\\2" line "${line}")
  string(APPEND text "${line}\n")
endforeach()
# Beside the library: the .def it was made from, aliases resolved.
get_filename_component(out_dir ${OUT} DIRECTORY)
set(msvc_def ${out_dir}/TDAPI-msvc.def)
file(WRITE ${msvc_def} "${text}")
execute_process(COMMAND ${DLLTOOL} -m i386 -d ${msvc_def} -l ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "llvm-dlltool failed on ${msvc_def}")
endif()
