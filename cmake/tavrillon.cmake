# Shared build settings and the small functions every folder's CMakeLists.txt uses.

find_program(TAV_CCACHE ccache)
if(TAV_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${TAV_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${TAV_CCACHE})
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

add_library(tav_warnings INTERFACE)
target_compile_options(tav_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(TAV_WERROR)
  target_compile_options(tav_warnings INTERFACE -Werror)
endif()

if(TAV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

set(TAV_SHARED_DATA_DIR "${CMAKE_SOURCE_DIR}/../shared/data")
set(TAV_ASSETS_DIR "${CMAKE_SOURCE_DIR}/assets")

# tav_library(NAME <target> [SOURCES <files...>] [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# A static library of the calling folder. Without SOURCES every .cpp of the folder is taken.
# The repository root is the include root: headers are included as "platform/core/clock.h".
function(tav_library)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT A_SOURCES)
    # Headers only (or a folder still being written).
    add_library(${A_NAME} INTERFACE)
    target_include_directories(${A_NAME} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${A_NAME} INTERFACE ${A_DEPS})
    return()
  endif()
  add_library(${A_NAME} STATIC ${A_SOURCES})
  target_include_directories(${A_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${A_NAME} PUBLIC ${A_DEPS} PRIVATE tav_warnings ${A_PRIVATE_DEPS})
  target_compile_definitions(${A_NAME} PRIVATE TAV_SOURCE_ASSETS_DIR="${TAV_ASSETS_DIR}")
endfunction()

# tav_tests(NAME <executable> LIBS <targets...>)
# Every *_test.cpp of the calling folder becomes one GoogleTest program registered with CTest.
function(tav_tests)
  cmake_parse_arguments(A "" "NAME" "LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*_support.cpp)
  if(NOT _src)
    return()  # a test folder still being written must not break everybody's configure
  endif()
  add_executable(${A_NAME} ${_src})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} GTest::gmock GTest::gtest_main tav_warnings)
  target_compile_definitions(${A_NAME} PRIVATE
    TAV_SHARED_DATA_DIR="${TAV_SHARED_DATA_DIR}" TAV_SOURCE_ASSETS_DIR="${TAV_ASSETS_DIR}"
    TAV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${A_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1;TAVRILLON_HOME=${CMAKE_BINARY_DIR}/test-home/${A_NAME}")
endfunction()

# tav_bench(NAME <executable> LIBS <targets...>)
function(tav_bench)
  cmake_parse_arguments(A "" "NAME" "LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${A_NAME} ${_src})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} benchmark::benchmark tav_warnings)
  target_compile_definitions(${A_NAME} PRIVATE TAV_SHARED_DATA_DIR="${TAV_SHARED_DATA_DIR}")
endfunction()

# tav_program(NAME <executable> LIBS <targets...> [SOURCES <files...>])
function(tav_program)
  cmake_parse_arguments(A "" "NAME" "LIBS;SOURCES" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} tav_warnings)
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()
