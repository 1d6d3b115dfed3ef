// Exports of the test fixture libraries: named on Linux (default visibility
// against the project's hidden default), listed in a .def file on Windows.
#pragma once

#ifdef _WIN32
#  define TD_FIXTURE_EXPORT
#else
#  define TD_FIXTURE_EXPORT __attribute__((visibility("default")))
#endif
