# till_refresh_automoc(<target> <sources>): with Ninja, automoc does not
# notice a header added to an existing build folder; when a globbed file list
# changes, make it run again.
function(till_refresh_automoc target sources)
  string(SHA1 list_hash "${sources}")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.sha1")
  set(old_hash "")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" old_hash)
  endif()
  if(NOT old_hash STREQUAL list_hash)
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
    file(WRITE "${stamp}" "${list_hash}")
  endif()
endfunction()

# Tests and benchmarks hold the till's code in their own files, not in the
# app library, so each is told where the build put the sync client core. The
# one file that names the build's folder is compiled once, as objects every
# program takes in, rather than once a program: only it differs between two
# clones of the same commit.
set(sync_core_location_source "${CMAKE_BINARY_DIR}/sync_core_location.cpp")
file(CONFIGURE OUTPUT "${sync_core_location_source}" CONTENT [=[
// Generated: tests and benchmarks load the sync client core from the build's app folder.
#include "core/db/sync/sync_core.h"

namespace {
[[maybe_unused]] const bool kSyncCoreFromBuild = [] {
  setSyncCoreDir(QStringLiteral("@CMAKE_BINARY_DIR@/data"));
  return true;
}();
}  // namespace
]=] @ONLY)
add_library(till_sync_core_location OBJECT "${sync_core_location_source}")
target_link_libraries(till_sync_core_location PRIVATE core)
set(TILL_SYNC_CORE_LOCATION "$<TARGET_OBJECTS:till_sync_core_location>")

# The tests' own code (the test programs, their fakes and fixtures) is compiled
# without optimisation: the till's code they drive keeps its build's flags,
# and an optimised test program only cost a third more compile time for
# nothing a test measures. One setting for the tests' precompiled header and
# every program that reuses it, which must match.
set(TILL_TEST_CODE_OPTIONS ${TILL_WARNINGS} $<$<NOT:$<CONFIG:Debug>>:-O0>)

# till_add_test(<name> SOURCES <files...> [LABELS <kind labels: ui, e2e>] [LIBS <extra libraries...>])
# One Qt Test executable per test file; it links the whole till and the shared
# test support, and runs offscreen with its own temporary folders. Its area
# labels are the names of the folders it sits in under tests/ (a test in
# tests/core/db/sync is labelled core, db and sync).
# Under the sanitizers the freed-memory quarantine is held to 64 MB a process
# (the default is 256 MB): the suite runs many tests and tills side by side.
function(till_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LABELS;LIBS" ${ARGN})
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" ";" areas "${folder}")
  add_executable(${name} ${ARG_SOURCES} "${TILL_SYNC_CORE_LOCATION}")
  target_compile_options(${name} PRIVATE ${TILL_TEST_CODE_OPTIONS})
  target_link_libraries(${name} PRIVATE till_test_support ${ARG_LIBS})
  target_precompile_headers(${name} REUSE_FROM till_test_pch)
  # A test's moc file is all but empty (its moc goes into the test's own
  # source): loading the precompiled header would cost it more than it saves.
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp"
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    LABELS "${areas};${ARG_LABELS}"
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QSG_RHI_BACKEND=software;TILL_TEST_SCREENS=${CMAKE_BINARY_DIR}/test-screens;TILL_BUILD_DIR=${CMAKE_BINARY_DIR};TILL_SOURCE_DIR=${PROJECT_SOURCE_DIR};ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=64;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

# till_add_till_test(<name> SOURCES <files...> [LABELS ...] [LIBS ...])
# A test that starts the real program (a till, its customer display) beside
# itself: it finds the program with tillfrontPath(), waits for it to be built, and
# counts as three of ctest's parallel slots, since under the sanitizers each of
# its processes needs a core and most of a gigabyte.
function(till_add_till_test name)
  till_add_test(${name} ${ARGN})
  add_dependencies(${name} tillfront app)
  set_tests_properties(${name} PROPERTIES PROCESSORS 3)
endfunction()

# till_add_bench(<name> SOURCES <files...> [LIBS <extra libraries...>])
# In the release build the benchmarks hold the whole till, as the shipped
# program does; beside the tests they only have to build, so they share the
# tests' one library instead of a half-gigabyte copy each.
function(till_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} "${TILL_SYNC_CORE_LOCATION}")
  target_compile_options(${name} PRIVATE ${TILL_WARNINGS})
  set(till till_all)
  if(TARGET appcore_shared)
    set(till appcore_shared)
  endif()
  target_link_libraries(${name} PRIVATE ${till} benchmark::benchmark ${ARG_LIBS})
  # The tests' task runner: a failed task throws rather than never returning.
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  set_property(GLOBAL APPEND PROPERTY TILL_BENCHMARKS ${name})
endfunction()
