# Shared compile flags and the helpers every folder uses.

add_library(zumo_flags INTERFACE)
target_compile_options(zumo_flags INTERFACE -Wall -Wextra -Wno-unused-parameter)
# The libraries loaded by name are found through the program's RPATH; the
# newer RUNPATH is not searched by dlopen calls the sanitizers intercept.
target_link_options(zumo_flags INTERFACE LINKER:--disable-new-dtags)
if(ZUMO_WERROR)
  target_compile_options(zumo_flags INTERFACE -Werror)
endif()
if(ZUMO_SANITIZE)
  target_compile_options(zumo_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(zumo_flags INTERFACE -fsanitize=address,undefined)
endif()
if(ZUMO_FUZZ)
  target_compile_options(zumo_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(zumo_flags INTERFACE -fsanitize=address,undefined)
endif()

set(ZUMO_TEST_DIR ${CMAKE_BINARY_DIR}/tests)

# zumo_test(name SOURCES a.cpp ... LIBS lib ... [QT] [LABELS l ...])
# One GoogleTest program run as one ctest entry. QT tests run offscreen.
function(zumo_test name)
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE zumo_flags ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT T_QT)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZUMO_TEST_DIR})
  target_compile_definitions(${name} PRIVATE
    ZUMO_PROGRAM_DIR="${ZUMO_PROGRAM_DIR}"
    ZUMO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZUMO_FIXTURE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
  add_test(NAME ${name} COMMAND ${name})
  set(env "QT_QPA_PLATFORM=offscreen")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
  # Tests below the window are unit tests; the sanitizer build runs those.
  if(NOT T_QT)
    list(APPEND T_LABELS unit)
  endif()
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# zumo_fuzz(name SOURCES a.cpp ... LIBS lib ...)
function(zumo_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE zumo_flags ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# zumo_bench(name SOURCES a.cpp ... LIBS lib ...)
function(zumo_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE zumo_flags ${B_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# Adds every immediate sub-folder that has a CMakeLists.txt, in name order,
# so a new area needs no edit of its parent.
function(zumo_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
