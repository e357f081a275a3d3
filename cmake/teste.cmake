# GoogleTest: Debian's package natively, built from its sources for MinGW.
if(CMAKE_CROSSCOMPILING)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # googletest's own CMake already defines the GTest:: aliases.
else()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# One test executable; natively every case is its own ctest test, under Wine the
# whole executable is one test (a Wine start per case would cost seconds each).
function(vidovurodore_test nume)
  cmake_parse_arguments(T "" "" "SURSE;LIBS" ${ARGN})
  add_executable(${nume} ${T_SURSE})
  target_link_libraries(${nume} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${nume} COMMAND ${nume})
  else()
    gtest_discover_tests(${nume} DISCOVERY_TIMEOUT 30)
  endif()
endfunction()
