# Warnings for the project's own code (not for GoogleTest or the system's
# headers): every one is an error, in every preset.
add_library(td_warnings INTERFACE)
target_compile_options(td_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # The lock rules: what each lock guards and which functions need it
  # (src/platform/thread_annotations.h).
  target_compile_options(td_warnings INTERFACE -Wthread-safety)
endif()
if(WIN32)
  # stdcall decorations and ordinal-only exports come from the .def file.
  target_compile_definitions(td_warnings INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endif()
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GNU-unique symbols (inline statics of templates) pin a shared object in
  # memory: dlclose would then never unload libtdapi.so, and unloading is part
  # of the library's lifecycle.
  target_compile_options(td_warnings INTERFACE -fno-gnu-unique)
endif()
