# Warnings for the project's own code (not for GoogleTest).
add_library(td_warnings INTERFACE)
target_compile_options(td_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(WIN32)
  # stdcall decorations and ordinal-only exports come from the .def file.
  target_compile_definitions(td_warnings INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endif()
