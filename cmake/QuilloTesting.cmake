# Test helpers shared by every tests/<area>/CMakeLists.txt.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
# Test doubles and fixtures (scripted prompts, a fresh data folder) live in
# tests/support; tools/check-layers refuses an include of tests/ in the product.

# Environment every test runs in: no display needed, and Chromium-based browsers
# need their sandbox off when the tests run as root (and only then).
set(QUILLO_TEST_ENV "QT_QPA_PLATFORM=offscreen" "QUILLO_BIN_DIR=${QUILLO_BIN_DIR}")
execute_process(COMMAND id -u OUTPUT_VARIABLE quillo_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(quillo_uid STREQUAL "0")
  list(APPEND QUILLO_TEST_ENV "QTWEBENGINE_DISABLE_SANDBOX=1")
endif()

# quillo_gtest(<target> SOURCES ... [LIBS ...] [TIMEOUT s] [LABELS ...])
# A GoogleTest binary whose cases are registered with CTest one by one. Test binaries
# live outside the program folder and find its libraries through their RPATH.
function(quillo_gtest target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${QUILLO_BIN_DIR}")
  # CMake 3.25 flattens a list given as a discovered test's property: only the
  # first entry of the environment reaches these tests (the display platform).
  # Tests that need more use add_test with set_tests_properties.
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${QUILLO_TEST_ENV}" TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
endfunction()
