# corvane_subsystem(<name> [DEPS <targets>...])
#
# One static library per subsystem, built from src/<name>/*.cpp, with the alias corvane::<name>.
# Its tests are every tests/<name>/*.cpp, linked into one GoogleTest program corvane_tests_<name>.
# Sources are globbed so that adding a file never means editing a shared CMake file.
function(corvane_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _src)
    set(_src ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(corvane_${name} STATIC ${_src})
  add_library(corvane::${name} ALIAS corvane_${name})
  target_include_directories(corvane_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(corvane_${name} PUBLIC ${ARG_DEPS} Threads::Threads)

  if(CORVANE_BUILD_TESTS)
    file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${name}/*.cpp)
    if(_tests)
      add_executable(corvane_tests_${name} ${_tests})
      target_include_directories(corvane_tests_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
      target_link_libraries(corvane_tests_${name} PRIVATE corvane_${name} corvane_testsupport ${ARG_TEST_DEPS}
                            GTest::gtest GTest::gmock GTest::gtest_main)
      gtest_discover_tests(corvane_tests_${name} DISCOVERY_TIMEOUT 60
                           PROPERTIES ENVIRONMENT "CORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
                                      ENVIRONMENT_MODIFICATION "CORVANE_BINARY_DIR=set:${CMAKE_BINARY_DIR}")
    endif()
  endif()
endfunction()
