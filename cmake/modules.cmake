# demoplayer_module(NAME DEPS...): a static library from every .cpp in the
# current folder except the program entry points (*_main.cpp).
function(demoplayer_module name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# demoplayer_test_suite(NAME DIR DEPS...): one GoogleTest binary from every .cpp in tests/DIR.
function(demoplayer_test_suite name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE test_support ${ARGN} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    DEMOPLAYER_BINARY="$<TARGET_FILE:demoplayer>"
    DEMOTOOL_BINARY="$<TARGET_FILE:demotool>"
    DEMOPLAYER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Parameterised cases carry names of their own; without NO_PRETTY_VALUES the
  # printed parameter (often a raw byte dump) would be glued onto each name.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300
    # The programs the tests run write nothing the tests do not expect, even
    # when the leak checker used a suppression.
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
endfunction()
