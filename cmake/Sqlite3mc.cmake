# SQLite3 Multiple Ciphers, built from the amalgamation that scripts/deps fetched.
set(SQLITE3MC_DIR "${TILL_DEPS_DIR}/sqlite3mc/deps/sqlite3")
if(NOT EXISTS "${SQLITE3MC_DIR}/sqlite3.c")
  message(FATAL_ERROR "The SQLite amalgamation is missing: run scripts/deps first")
endif()

# The packaged amalgamation switches the processor's AES instructions off for
# every build. The cipher checks the processor at run time before it uses
# them, so the till's copy leaves them on: page encryption is most of the cost
# of each commit.
set(SQLITE3MC_BUILD_SOURCE "${CMAKE_BINARY_DIR}/sqlite3mc/sqlite3.c")
if(NOT EXISTS "${SQLITE3MC_BUILD_SOURCE}" OR "${SQLITE3MC_DIR}/sqlite3.c" IS_NEWER_THAN "${SQLITE3MC_BUILD_SOURCE}")
  file(READ "${SQLITE3MC_DIR}/sqlite3.c" amalgamation)
  string(REPLACE "#define SQLITE3MC_OMIT_AES_HARDWARE_SUPPORT 1" "" amalgamation "${amalgamation}")
  file(WRITE "${SQLITE3MC_BUILD_SOURCE}" "${amalgamation}")
  unset(amalgamation)
endif()

add_library(sqlite3mc STATIC "${SQLITE3MC_BUILD_SOURCE}")
target_include_directories(sqlite3mc SYSTEM PUBLIC "${SQLITE3MC_DIR}")
target_compile_definitions(sqlite3mc
  PUBLIC
    SQLITE_HAS_CODEC=1
  PRIVATE
    SQLITE_THREADSAFE=2
    SQLITE_ENABLE_FTS5=1
    SQLITE_ENABLE_MATH_FUNCTIONS=1
    SQLITE_DEFAULT_MEMSTATUS=0
    SQLITE_DQS=0
    SQLITE_ENABLE_COLUMN_METADATA=1
    SQLITE_ENABLE_UPDATE_DELETE_LIMIT=1
    SQLITE_USE_URI=1
    SQLITE_TEMP_STORE=2
    SQLITE_SECURE_DELETE=1
    SQLITE_MAX_WORKER_THREADS=0
    CODEC_TYPE=CODEC_TYPE_SQLCIPHER)
# Third-party code: its warnings are not ours, and it is always optimised so
# that debug and sanitizer builds of the till stay quick.
target_compile_options(sqlite3mc PRIVATE -w -O2)
find_package(Threads REQUIRED)
target_link_libraries(sqlite3mc PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
