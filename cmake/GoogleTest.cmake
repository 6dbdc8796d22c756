# GoogleTest for the test programs: GTest::gtest, GTest::gtest_main,
# GTest::gmock, GTest::gmock_main and gtest_discover_tests.
#
# A native build uses the installed package. For a cross build no GoogleTest
# of the target is packaged, so it is built here from Debian's source package
# (googletest, in /usr/src/googletest). There the tests run under the build's
# CMAKE_CROSSCOMPILING_EMULATOR (wine), so their discovery waits until ctest
# runs, and the wine prefix is made while the rest of the tree compiles.
include_guard(DIRECTORY)
include(GoogleTest)

if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()

set(QUENLAR_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built for a cross build")
if(NOT TARGET gtest)
  if(NOT EXISTS "${QUENLAR_GOOGLETEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "No GoogleTest sources in ${QUENLAR_GOOGLETEST_SOURCE}: install the package googletest")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  add_subdirectory("${QUENLAR_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  foreach(library gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${library})  # newer sources make these themselves
      add_library(GTest::${library} ALIAS ${library})
    endif()
    # Its headers are not ours: no warnings-as-errors from them.
    get_target_property(includes ${library} INTERFACE_INCLUDE_DIRECTORIES)
    set_target_properties(${library} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${includes}")
  endforeach()
endif()

if(CMAKE_CROSSCOMPILING_EMULATOR)
  # Listing the tests means running them under the emulator: not at build time.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST CACHE STRING "" FORCE)
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 quenlar_emulator)
  get_filename_component(quenlar_emulator_name "${quenlar_emulator}" NAME)
  get_filename_component(quenlar_emulator_dir "${quenlar_emulator}" DIRECTORY)
  if(quenlar_emulator_name STREQUAL "run.sh" AND EXISTS "${quenlar_emulator_dir}/prefix.sh"
     AND NOT TARGET wine_prefix)
    add_custom_target(wine_prefix ALL
      COMMAND "${quenlar_emulator_dir}/prefix.sh"
      COMMENT "Making the wine prefix for the tests (once per test root)"
      VERBATIM)
  endif()
endif()
