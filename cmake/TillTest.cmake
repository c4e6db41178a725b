# till_add_test(<name> SOURCES <files...> LABELS <area and kind labels...> [LIBS <extra libraries...>])
# One Qt Test executable per test file; it links the whole application core and
# the shared test support, and runs offscreen with its own temporary folders.
function(till_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LABELS;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TILL_WARNINGS})
  target_link_libraries(${name} PRIVATE till_test_support ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    LABELS "${ARG_LABELS}"
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QSG_RHI_BACKEND=software;TILL_TEST_SCREENS=${CMAKE_BINARY_DIR}/test-screens;TILL_BUILD_DIR=${CMAKE_BINARY_DIR};ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

# till_add_bench(<name> SOURCES <files...> [LIBS <extra libraries...>])
function(till_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TILL_WARNINGS})
  target_link_libraries(${name} PRIVATE appcore benchmark::benchmark ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY TILL_BENCHMARKS ${name})
endfunction()
