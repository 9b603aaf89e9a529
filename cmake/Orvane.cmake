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
# The tests in <dir>/*_test.cpp. The file name gives the label: *_gui_test.cpp -> gui,
# *_e2e_test.cpp -> e2e, *_slow_test.cpp -> slow (left out with ORVANE_SLOW_TESTS=OFF),
# otherwise unit. The files of one label are built together into one program,
# <folder>_<label>_tests, in unity batches, so that GoogleTest, Qt and the project's headers
# are compiled once a batch rather than once a file; each file's tests are still registered as <prefix>_<file stem>.<suite>.<test>.
# orvane_test_target() answers the program that holds a file's tests. Helper sources
# shared by the tests of a folder go in <dir>/support/*.cpp.
#
# Test files of one folder therefore share a translation unit: their helpers live in
# anonymous namespaces with names of their own, and their suite names differ.
function(orvane_tests_from dir)
  cmake_parse_arguments(T "" "PREFIX" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${dir})
  string(REGEX REPLACE "/tests$" "" folder_name "${folder}")
  string(MAKE_C_IDENTIFIER "${folder_name}" group)
  if(support AND tests)
    # The helpers are compiled once for the folder, not once for every test program.
    string(MAKE_C_IDENTIFIER "${folder}_support" support_target)
    add_library(${support_target} OBJECT ${support})
    orvane_test_code_options(${support_target})
    target_link_libraries(${support_target} PUBLIC ${T_LIBS} GTest::gtest GTest::gmock)
    set(support $<TARGET_OBJECTS:${support_target}>)
  endif()
  foreach(label unit gui e2e slow)
    if(label STREQUAL "slow" AND NOT ORVANE_SLOW_TESTS)
      continue()
    endif()
    set(files)
    foreach(test ${tests})
      get_filename_component(stem ${test} NAME_WE)
      if(stem MATCHES "_(gui|e2e|slow)_test$")
        set(file_label ${CMAKE_MATCH_1})
      else()
        set(file_label unit)
      endif()
      if(file_label STREQUAL label)
        list(APPEND files ${test})
      endif()
    endforeach()
    if(NOT files)
      continue()
    endif()
    set(target ${group}_${label}_tests)
    orvane_add_test_program(${target} LABEL ${label} PREFIX ${T_PREFIX} FILES ${files} SOURCES ${support}
                            LIBS ${T_LIBS})
    if(label STREQUAL "gui")
      target_compile_definitions(${target} PRIVATE ORVANE_GUI_TEST=1)
    endif()
  endforeach()
endfunction()

# orvane_test_code_options(<target>)
# The tests' own code is compiled without optimisation, in about two thirds of the time; the
# code under test keeps the build's options. In the sanitized build the tests' own code keeps
# AddressSanitizer but not UBSan: UBSan's checks of GoogleTest's templates took more compile
# time than everything else in a test file.
function(orvane_test_code_options target)
  target_compile_options(${target} PRIVATE -O0 $<$<BOOL:${ORVANE_SANITIZE}>:-fno-sanitize=undefined>)
endfunction()

# orvane_add_test_program(<target> LABEL <label> PREFIX <prefix> FILES <test files...>
#                         SOURCES <more sources...> LIBS <targets...>)
# One GoogleTest program of several test files, registered with CTest file by file: the
# tests of <stem>_test.cpp are named <prefix>_<stem>_test.<suite>.<test> (or, for unit tests
# with ORVANE_UNIT_TESTS_PER_FILE, make one test <prefix>_<stem>_test). A file's tests are
# told apart by their suite names, which no other file of the program may use; a test that
# no file's suites claim is still registered, under <target>.
function(orvane_add_test_program target)
  cmake_parse_arguments(T "" "LABEL;PREFIX" "FILES;SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${T_FILES} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${ORVANE_UNITY_BUILD}
                        UNITY_BUILD_BATCH_SIZE ${ORVANE_TEST_UNITY_BATCH})
  orvane_test_code_options(${target})
  set(props LABELS ${T_LABEL} TIMEOUT 120)
  # With ORVANE_UNIT_TESTS_PER_FILE a unit test file's tests run in one process rather than one
  # process each: starting a sanitized test program costs more than most of its tests.
  set(per_file OFF)
  if(ORVANE_UNIT_TESTS_PER_FILE AND T_LABEL STREQUAL "unit")
    set(per_file ON)
  endif()
  set(claimed)
  foreach(file ${T_FILES})
    get_filename_component(stem ${file} NAME_WE)
    set_property(GLOBAL PROPERTY ORVANE_TEST_PROGRAM_${T_PREFIX}_${stem} ${target})
    file(STRINGS ${file} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \t]*[A-Za-z_0-9]+")
    set(suites)
    foreach(line IN LISTS lines)
      string(REGEX MATCH "\\([ \t]*([A-Za-z_0-9]+)" ignored "${line}")
      list(APPEND suites ${CMAKE_MATCH_1})
    endforeach()
    list(REMOVE_DUPLICATES suites)
    if(NOT suites)
      continue()
    endif()
    foreach(suite ${suites})
      if(suite IN_LIST claimed)
        message(FATAL_ERROR "${file}: the test suite ${suite} is also used by another test file of ${target}; "
                            "give it a name of its own")
      endif()
      list(APPEND claimed ${suite})
    endforeach()
    orvane_suite_filter(filter ${suites})
    if(per_file)
      add_test(NAME ${T_PREFIX}_${stem} COMMAND ${target} "--gtest_filter=${filter}")
      set_tests_properties(${T_PREFIX}_${stem} PROPERTIES LABELS ${T_LABEL} TIMEOUT 900)
    else()
      gtest_discover_tests(${target} TEST_PREFIX "${T_PREFIX}_${stem}." TEST_FILTER "${filter}"
                           DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
    endif()
  endforeach()
  orvane_suite_filter(unclaimed ${claimed})
  if(per_file)
    add_test(NAME ${target} COMMAND ${target} "--gtest_filter=-${unclaimed}")
    set_tests_properties(${target} PROPERTIES LABELS ${T_LABEL} TIMEOUT 900)
  else()
    gtest_discover_tests(${target} TEST_PREFIX "${target}." TEST_FILTER "-${unclaimed}"
                         DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  endif()
endfunction()

# orvane_suite_filter(<variable> <suites...>)
# A GoogleTest filter of every test of those suites, plain, typed or parameterised.
function(orvane_suite_filter variable)
  set(patterns)
  foreach(suite ${ARGN})
    list(APPEND patterns "${suite}.*" "${suite}/*" "*/${suite}.*" "*/${suite}/*")
  endforeach()
  list(JOIN patterns ":" patterns)
  set(${variable} "${patterns}" PARENT_SCOPE)
endfunction()

# orvane_test_target(<variable> <prefix>_<file stem>)
# Sets <variable> to the program that holds the tests of that test file.
function(orvane_test_target variable name)
  get_property(target GLOBAL PROPERTY ORVANE_TEST_PROGRAM_${name})
  if(NOT target)
    message(FATAL_ERROR "no test program holds ${name}")
  endif()
  set(${variable} ${target} PARENT_SCOPE)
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
