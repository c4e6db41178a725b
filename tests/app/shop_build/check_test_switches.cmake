# cmake -DSHOP_OBJECTS=<objects built without the test switches>
#       -DTEST_BUILD_APP=<the app library of a build with them> -P check_test_switches.cmake
#
# Fails when a trace of the test switches is in the shop's objects: the names
# of the environment variables that aim the till at another backend, keep its
# secrets in memory or in a plain file, start the driver socket and put the
# databases on the disk the tests fill, and the driver, file store and disk
# themselves. Each trace must be in the test build's app
# library, or the check would prove nothing.
set(traces TILL_TEST_BACKEND_URL TILL_TEST_MEMORY_SECRETS TILL_TEST_SECRETS_FILE TILL_TEST_DRIVER
           TILL_TEST_DISK startTestDriver TestSecretFile installTestDisk)
# And the start-up's own words, to be sure the right file was looked at.
set(startup "till screen shown")

function(strings_of file out)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "missing: ${file}")
  endif()
  file(STRINGS "${file}" found REGEX "TILL_TEST_|TestDriver|TestSecretFile|TestDisk|till screen shown")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(failures "")
strings_of("${TEST_BUILD_APP}" test_build)
foreach(trace IN LISTS traces)
  string(FIND "${test_build}" "${trace}" at)
  if(at EQUAL -1)
    list(APPEND failures "the test build's app library has no \"${trace}\": the check looks for the wrong thing")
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
foreach(trace IN LISTS traces)
  string(FIND "${shop}" "${trace}" at)
  if(NOT at EQUAL -1)
    list(APPEND failures "the shop's build carries \"${trace}\"")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "test switches:\n  ${text}")
endif()
message(STATUS "The shop's start-up carries none of: ${traces}")
