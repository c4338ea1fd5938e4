find_package(GTest REQUIRED)
include(GoogleTest)
# Debian builds cpp-httplib as a shared library; the header alone does not link.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

file(GLOB_RECURSE TESSAK_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
list(FILTER TESSAK_TEST_SOURCES EXCLUDE REGEX "/tests/(e2e|programs)/")
# A test file whose suites start threads (their own, or the test host's at the other end of a
# pipe) carries the line "// tessak-label: threaded" where its suites are written; the TSan stage
# builds exactly those (TESSAK_TEST_THREADED). A file that plainly starts threads without the
# label fails the configuration, so a new threaded suite cannot be left out.
set(threaded_label "// tessak-label: threaded")
set(starts_threads "testhost[a-z_]*\\.hpp|#include <future>|std::j?thread[^a-z_]|std::async")
set(selected_sources "")
foreach(source IN LISTS TESSAK_TEST_SOURCES)
  file(STRINGS ${source} suites REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
  file(STRINGS ${source} labels REGEX "^${threaded_label}$")
  file(STRINGS ${source} thread_starts REGEX "${starts_threads}")
  if(suites AND thread_starts AND NOT labels)
    file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${source})
    message(FATAL_ERROR "${shown} starts threads: add the line \"${threaded_label}\" so that TSan runs its suites")
  endif()
  set(wanted ${suites})
  if(TESSAK_TEST_SUITES)
    list(FILTER wanted INCLUDE REGEX "\\((${TESSAK_TEST_SUITES})[A-Za-z0-9_]*,")
  elseif(TESSAK_TEST_THREADED)
    set(wanted "")
  endif()
  # Files without suites of their own are the shared support of the others.
  if(NOT suites OR wanted OR (TESSAK_TEST_THREADED AND labels))
    list(APPEND selected_sources ${source})
  endif()
endforeach()
set(TESSAK_TEST_SOURCES ${selected_sources})

add_executable(tessak_tests ${TESSAK_TEST_SOURCES})
target_include_directories(tessak_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
# The tests' own code gains nothing from the optimiser (the code under test keeps its build's
# level), and optimising their expanded assertions costs half their compile time.
target_compile_options(tessak_tests PRIVATE -O0)
target_link_libraries(tessak_tests PRIVATE tessak_core GTest::gtest GTest::gmock GTest::gtest_main PkgConfig::HTTPLIB)
# The black-box tests start the test host by path.
target_compile_definitions(tessak_tests PRIVATE
  TESSAK_TESTHOST_PATH="$<TARGET_FILE:tessak-testhost>"
  TESSAK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(tessak_tests tessak-testhost)

# A program that faults on purpose after start-up's panic hook is in place; the fatal-signal
# tests watch it from outside.
add_executable(tessak-crash-child ${CMAKE_SOURCE_DIR}/tests/programs/crash_child.cpp)
target_link_libraries(tessak-crash-child PRIVATE tessak_core)
target_compile_definitions(tessak_tests PRIVATE TESSAK_CRASH_CHILD_PATH="$<TARGET_FILE:tessak-crash-child>")
add_dependencies(tessak_tests tessak-crash-child)
# A flock preloaded into the test host that answers as network file systems do.
add_library(tessak-flock-rules MODULE ${CMAKE_SOURCE_DIR}/tests/programs/flock_rules.cpp)
# Preloaded before a sanitizer's runtime, it must not need one itself.
target_compile_options(tessak-flock-rules PRIVATE -fno-sanitize=all)
target_link_options(tessak-flock-rules PRIVATE -fno-sanitize=all)
target_compile_definitions(tessak_tests PRIVATE TESSAK_FLOCK_RULES_PATH="$<TARGET_FILE:tessak-flock-rules>")
add_dependencies(tessak_tests tessak-flock-rules)
# The command table as JSON, which the interface's tests hold the page's calls against.
add_executable(tessak-command-table ${CMAKE_SOURCE_DIR}/tests/programs/command_table_json.cpp)
target_link_libraries(tessak-command-table PRIVATE tessak_core)
set(TESSAK_COMMAND_TABLE_JSON ${CMAKE_BINARY_DIR}/command-table.json)
add_custom_command(OUTPUT ${TESSAK_COMMAND_TABLE_JSON}
  COMMAND tessak-command-table > ${TESSAK_COMMAND_TABLE_JSON}
  DEPENDS tessak-command-table
  COMMENT "Writing the command table for the interface's tests")
add_custom_target(tessak_command_table_json ALL DEPENDS ${TESSAK_COMMAND_TABLE_JSON})
# A sanitizer slows every step several times over; on a small, busy machine a test whose waits
# all succeed can then need more than the plain build's limit.
if(TESSAK_SANITIZE)
  set(tessak_test_timeout 300)
else()
  set(tessak_test_timeout 120)
endif()
gtest_discover_tests(tessak_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${tessak_test_timeout})

file(GLOB TESSAK_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
find_package(benchmark QUIET)
if(TESSAK_BENCH AND TESSAK_BENCH_SOURCES AND benchmark_FOUND)
  # The search's first call after launch is timed in a test host started for it.
  add_executable(tessak_bench ${TESSAK_BENCH_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/testhost_process.cpp)
  # The sync benchmark runs against the loopback test relay of the tests.
  target_include_directories(tessak_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(tessak_bench PRIVATE tessak_core benchmark::benchmark benchmark::benchmark_main
                        PkgConfig::HTTPLIB)
  target_compile_definitions(tessak_bench PRIVATE TESSAK_TESTHOST_PATH="$<TARGET_FILE:tessak-testhost>")
  add_dependencies(tessak_bench tessak-testhost)
endif()

# The interface's pure logic and stores, tested with Vitest under jsdom (desktop builds only).
if(TARGET tessak)
  add_test(NAME UiVitest
    COMMAND ${TESSAK_NODE} node_modules/vitest/vitest.mjs run --reporter=dot
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/ui)
  set_tests_properties(UiVitest PROPERTIES ENVIRONMENT "TESSAK_COMMAND_TABLE_JSON=${TESSAK_COMMAND_TABLE_JSON}")
  # The rules of hooks and no import cycle (ui/eslint.config.js).
  add_test(NAME UiLint
    COMMAND ${TESSAK_NODE} node_modules/eslint/bin/eslint.js --max-warnings=0 .
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/ui)
endif()
