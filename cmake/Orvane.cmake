# orvane_add_test(<name> LABELS <labels...> SOURCES <files...> LIBS <targets...>)
# Builds a GoogleTest program into build/bin and registers each of its tests with CTest
# under the given labels (unit, gui, e2e, slow).
function(orvane_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "LABELS;SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(props LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
  if(T_ENV)
    list(APPEND props ENVIRONMENT "${T_ENV}")
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# orvane_shared_library(<name> [HIDDEN] VERSION_SCRIPT <file> SOURCES <files...> LIBS <targets...>)
# A run-time-loaded library that exports only the C entry points named in its version script.
# HIDDEN compiles its own sources with hidden visibility, so that only what is marked
# visibility("default") can be exported at all.
function(orvane_shared_library name)
  cmake_parse_arguments(L "HIDDEN" "VERSION_SCRIPT" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${L_SOURCES})
  if(L_HIDDEN)
    set_target_properties(${name} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                          VISIBILITY_INLINES_HIDDEN ON)
  endif()
  target_link_libraries(${name} PRIVATE ${L_LIBS})
  set_target_properties(${name} PROPERTIES PREFIX "lib")
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined
                      -Wl,--version-script=${L_VERSION_SCRIPT})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${L_VERSION_SCRIPT})
endfunction()

# orvane_tests_from(<dir> PREFIX <prefix> LIBS <targets...>)
# One test program per <dir>/*_test.cpp, named <prefix>_<file stem>. The file name gives
# the label (one each: gtest_discover_tests cannot carry a list): *_gui_test.cpp -> gui,
# *_e2e_test.cpp -> e2e, *_slow_test.cpp -> slow, otherwise unit. Helper sources shared
# by the tests of a folder go in <dir>/support/*.cpp.
function(orvane_tests_from dir)
  cmake_parse_arguments(T "" "PREFIX" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  if(support AND tests)
    # The helpers are compiled once for the folder, not once for every test program.
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${dir})
    string(MAKE_C_IDENTIFIER "${folder}_support" support_target)
    add_library(${support_target} OBJECT ${support})
    target_link_libraries(${support_target} PUBLIC ${T_LIBS} GTest::gtest GTest::gmock)
    set(support $<TARGET_OBJECTS:${support_target}>)
  endif()
  foreach(test ${tests})
    get_filename_component(stem ${test} NAME_WE)
    if(stem MATCHES "_gui_test$")
      set(labels gui)
    elseif(stem MATCHES "_e2e_test$")
      set(labels e2e)
    elseif(stem MATCHES "_slow_test$")
      set(labels slow)
    else()
      set(labels unit)
    endif()
    orvane_add_test(${T_PREFIX}_${stem} LABELS ${labels} SOURCES ${test} ${support}
                    LIBS ${T_LIBS})
    if(stem MATCHES "_gui_test$")
      target_compile_definitions(${T_PREFIX}_${stem} PRIVATE ORVANE_GUI_TEST=1)
    endif()
  endforeach()
endfunction()

# orvane_benchmarks_from(<dir> PREFIX <prefix> LIBS <targets...>)
# One Google Benchmark program per <dir>/*_bench.cpp, named <prefix>_<file stem>, when
# ORVANE_BENCHMARKS is on. Benchmarks are run by hand, never by ctest.
function(orvane_benchmarks_from dir)
  cmake_parse_arguments(B "" "PREFIX" "LIBS" ${ARGN})
  if(NOT ORVANE_BENCHMARKS)
    return()
  endif()
  find_package(benchmark REQUIRED)
  file(GLOB benches CONFIGURE_DEPENDS ${dir}/*_bench.cpp)
  foreach(bench ${benches})
    get_filename_component(stem ${bench} NAME_WE)
    add_executable(${B_PREFIX}_${stem} ${bench})
    target_link_libraries(${B_PREFIX}_${stem} PRIVATE ${B_LIBS} benchmark::benchmark)
  endforeach()
endfunction()
