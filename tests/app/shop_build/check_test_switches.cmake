# cmake -DSHOP_OBJECTS=<objects built without the test switches>
#       -DTEST_BUILD_LIBRARIES=<the libraries of a build with them, joined by |>
#       -DTRACES=<what the switches leave behind, joined by |> -P check_test_switches.cmake
#
# Fails when a trace of the test switches is in the shop's objects: the name of
# any environment variable of the tests (TILL_TEST_…), which aim the till at
# another backend or update feed, keep its secrets in memory or in a plain
# file, start the driver socket and put the databases on the disk the tests
# fill, and the driver, file store, disk and plain http to this PC themselves.
# Each trace must be in the test build's libraries, or the check would prove
# nothing.
# And the start-up's own words, to be sure the right files were looked at.
set(startup "till screen shown")
set(pattern "TILL_TEST_|TestDriver|TestSecretFile|TestDisk|plainHttpToThisPc|till screen shown")

function(strings_of file out)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "missing: ${file}")
  endif()
  file(STRINGS "${file}" found REGEX "${pattern}")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" TRACES "${TRACES}")
string(REPLACE "|" ";" TEST_BUILD_LIBRARIES "${TEST_BUILD_LIBRARIES}")
set(failures "")
set(test_build "")
foreach(library IN LISTS TEST_BUILD_LIBRARIES)
  strings_of("${library}" found)
  string(APPEND test_build "${found}")
endforeach()
foreach(trace IN LISTS TRACES)
  string(FIND "${test_build}" "${trace}" at)
  if(at EQUAL -1)
    list(APPEND failures "the test build's libraries have no \"${trace}\": the check looks for the wrong thing")
  endif()
endforeach()

set(shop "")
foreach(object IN LISTS SHOP_OBJECTS)
  strings_of("${object}" found)
  string(APPEND shop "${found}")
endforeach()
string(FIND "${shop}" "${startup}" at)
if(at EQUAL -1)
  list(APPEND failures "the shop's objects are not the till's start-up")
endif()
# Every switch by its own name, those not in the list too.
string(REGEX MATCHALL "TILL_TEST_[A-Z0-9_]+" carried "${shop}")
foreach(trace IN LISTS TRACES)
  string(FIND "${shop}" "${trace}" at)
  if(NOT at EQUAL -1)
    list(APPEND carried "${trace}")
  endif()
endforeach()
list(REMOVE_DUPLICATES carried)
foreach(trace IN LISTS carried)
  list(APPEND failures "the shop's build carries \"${trace}\"")
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "test switches:\n  ${text}")
endif()
list(LENGTH SHOP_OBJECTS files)
message(STATUS "The shop's ${files} files that read a test switch carry none of: ${TRACES}")
