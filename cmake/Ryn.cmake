# Shared build helpers. Folders join the build by having a CMakeLists.txt, so
# work in one folder never needs an edit of another folder's build file.

function(ryn_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Adds every direct subfolder that has a CMakeLists.txt, in name order.
function(ryn_add_all_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(dir IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Test programs compile their files in batches (a unity build): each batch
# parses GoogleTest's headers, the toolkit's and the harness's once and emits
# their inline code once, where one unit per file parsed and emitted them
# again for every file. RYN_UNITY_BATCH files go into one batch.
# File-local names of one program's test files must differ, since a batch
# sees them all. GCC's -Wsubobject-linkage warns only outside the main file:
# it takes a fixture in an anonymous namespace, the base of the test classes,
# for a header's type once its file is included into a batch. A program lists
# its cases in another order than before (the same cases, the same names);
# CTest runs every case on its own.
function(ryn_unity_build target)
  if(RYN_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${RYN_UNITY_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# Every plain test binary and what it needs, and nothing else, for a quick
# round without the window code: BUILD_TARGET=ryn_pure_tests scripts/build,
# then scripts/test -L pure. (CI builds and runs everything.)
add_custom_target(ryn_pure_tests)

# RYN_TEST_LOCALE, set in a tests folder before its subfolders (e.g.
# de_DE.UTF-8): the test programs made there run in the environment's
# locale, as the programs do, and CTest runs each once more, whole, in that
# locale (named <program>.<locale>, label "locale"). A locale that writes a
# decimal comma finds every number read or written through the C library's
# locale-bound conversions.
function(ryn_locale_test name)
  if(NOT RYN_TEST_LOCALE)
    return()
  endif()
  # COMMAND, last, runs the program another way than by its name.
  cmake_parse_arguments(L "" "" "COMMAND" ${ARGN})
  if(NOT L_COMMAND)
    set(L_COMMAND ${name})
  endif()
  add_test(NAME ${name}.${RYN_TEST_LOCALE} COMMAND ${L_COMMAND} ${L_UNPARSED_ARGUMENTS})
  set_property(TEST ${name}.${RYN_TEST_LOCALE} APPEND PROPERTY ENVIRONMENT
    "LANG=${RYN_TEST_LOCALE}" "LC_ALL=${RYN_TEST_LOCALE}" "LANGUAGE=")
  set_property(TEST ${name}.${RYN_TEST_LOCALE} APPEND PROPERTY LABELS locale)
  if(L_UNPARSED_ARGUMENTS)
    # A filter whose cases were all renamed must not pass running nothing.
    set_property(TEST ${name}.${RYN_TEST_LOCALE} PROPERTY FAIL_REGULAR_EXPRESSION "Running 0 tests")
  endif()
endfunction()

# ryn_gtest(NAME name SOURCES ... LIBS ... [LABELS ...] [LOCALE_FILTER gtest-filter])
# A plain GoogleTest binary whose cases CTest discovers one by one.
# LOCALE_FILTER narrows its second run in RYN_TEST_LOCALE to the cases that
# read or write numbers or text, as for ryn_gui_test.
function(ryn_gtest)
  cmake_parse_arguments(T "" "NAME;LOCALE_FILTER" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  ryn_unity_build(${T_NAME})
  if(RYN_TEST_LOCALE)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ryn_locale_gtest_main)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  endif()
  add_dependencies(ryn_pure_tests ${T_NAME})
  set(labels pure ${T_LABELS})
  # Cases are named by their suite's name generator; CMake's pretty values
  # would append the parameter's printout to any case that has a name,
  # raw bytes that change from build to build for parameters holding pointers.
  gtest_discover_tests(${T_NAME}
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}")
  if(T_LOCALE_FILTER)
    ryn_locale_test(${T_NAME} --gtest_filter=${T_LOCALE_FILTER})
  else()
    ryn_locale_test(${T_NAME})
  endif()
  if(TEST ${T_NAME}.${RYN_TEST_LOCALE})
    set_property(TEST ${T_NAME}.${RYN_TEST_LOCALE} APPEND PROPERTY LABELS pure ${T_LABELS})
    set_property(TEST ${T_NAME}.${RYN_TEST_LOCALE} PROPERTY WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
endfunction()

if(RYN_SANITIZE)
  find_file(RYN_GL_DRIVER swrast_dri.so PATHS /usr/lib/x86_64-linux-gnu/dri /usr/lib64/dri /usr/lib/dri
    NO_DEFAULT_PATH DOC "Mesa's software OpenGL driver, kept loaded through the window tests' leak check")
endif()

# ryn_gui_test(NAME name SOURCES ... LIBS ... [OPENGL] [LOCALE_FILTER gtest-filter] [CASES case ...]
#              [PARTS part=gtest-filter ...] [LOCALE_CASES case ...]
#              [ENTRY_ENVIRONMENT entry:VAR=value ...])
# Window tests run their own main (see tests/support) and are registered as one
# CTest entry each: discovering them would run them at build time without a display.
# CASES registers the named cases instead, an entry each (name.case), and one
# entry (name.others) for every case not named, so that a case added later
# still runs.
# PARTS registers an entry per part (name.part) with the cases its filter
# picks (positive patterns only), and name.others with every case no part
# picks, so none is left out.
# LOCALE_FILTER narrows the second run in RYN_TEST_LOCALE to the cases that
# read or write numbers, where the rest only render again at length;
# LOCALE_CASES instead runs there only the named cases, an entry each
# (name.case.<locale>).
# ENTRY_ENVIRONMENT adds entries (name.entry) that run the program once more
# with variables of their own, an item per variable: for what a process
# reads once as it starts (which driver it loads).
function(ryn_gui_test)
  cmake_parse_arguments(T "OPENGL" "NAME;LOCALE_FILTER" "SOURCES;LIBS;CASES;PARTS;LOCALE_CASES;ENTRY_ENVIRONMENT" ${ARGN})
  if(NOT RYN_GUI_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  ryn_unity_build(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest)
  if(T_OPENGL)
    # On an X display of the entry's own: on one display shared by entries
    # running side by side, another program's window covers this one's or
    # takes its focus at any moment.
    set(command ${CMAKE_SOURCE_DIR}/tests/support/own_display 1280x1024)
    if(RYN_SANITIZE AND RYN_GL_DRIVER)
      # Mesa unloads its software driver (and LLVM with it) when a display
      # closes; what the driver keeps until exit then shows as leaks from an
      # unknown module that no suppression can name. Loaded up front, the
      # driver stays, and its memory stays reachable: in the test program
      # alone, not in the display.
      list(APPEND command env LD_PRELOAD=${RYN_GL_DRIVER})
    endif()
    list(APPEND command $<TARGET_FILE:${T_NAME}>)
  else()
    set(command ${T_NAME})
  endif()
  if(T_CASES)
    # Cases too long to share one test's time bound in the sanitizer build
    # on two cores: an entry each, named after the case.
    set(names)
    set(named)
    foreach(case IN LISTS T_CASES)
      add_test(NAME ${T_NAME}.${case} COMMAND ${command} --gtest_filter=*.${case})
      # A case renamed or gone must not pass as an entry that runs nothing.
      set_property(TEST ${T_NAME}.${case} PROPERTY FAIL_REGULAR_EXPRESSION "Running 0 tests")
      list(APPEND names ${T_NAME}.${case})
      list(APPEND named *.${case})
    endforeach()
    list(JOIN named ":" named)
    add_test(NAME ${T_NAME}.others COMMAND ${command} --gtest_filter=-${named})
    list(APPEND names ${T_NAME}.others)
  elseif(T_PARTS)
    # A program whose cases outlast one entry's time bound, in groups of
    # whole suites where they share their fixtures' cost.
    set(names)
    set(picked)
    foreach(part IN LISTS T_PARTS)
      string(REGEX MATCH "^([^=]+)=(.+)$" matched "${part}")
      if(NOT matched)
        message(FATAL_ERROR "${T_NAME}: PARTS entry \"${part}\" is not part=filter")
      endif()
      add_test(NAME ${T_NAME}.${CMAKE_MATCH_1} COMMAND ${command} --gtest_filter=${CMAKE_MATCH_2})
      list(APPEND names ${T_NAME}.${CMAKE_MATCH_1})
      string(APPEND picked ":${CMAKE_MATCH_2}")
    endforeach()
    string(SUBSTRING "${picked}" 1 -1 picked)
    add_test(NAME ${T_NAME}.others COMMAND ${command} --gtest_filter=*-${picked})
    list(APPEND names ${T_NAME}.others)
  else()
    add_test(NAME ${T_NAME} COMMAND ${command})
    set(names ${T_NAME})
  endif()
  foreach(item IN LISTS T_ENTRY_ENVIRONMENT)
    string(REGEX MATCH "^([A-Za-z0-9_]+):([A-Za-z_][A-Za-z0-9_]*=.*)$" matched "${item}")
    if(NOT matched)
      message(FATAL_ERROR "${T_NAME}: ENTRY_ENVIRONMENT item \"${item}\" is not entry:VAR=value")
    endif()
    if(NOT TEST ${T_NAME}.${CMAKE_MATCH_1})
      add_test(NAME ${T_NAME}.${CMAKE_MATCH_1} COMMAND ${command})
      list(APPEND names ${T_NAME}.${CMAKE_MATCH_1})
    endif()
    set_property(TEST ${T_NAME}.${CMAKE_MATCH_1} APPEND PROPERTY ENVIRONMENT "${CMAKE_MATCH_2}")
  endforeach()
  if(T_LOCALE_CASES)
    if(RYN_TEST_LOCALE)
      foreach(case IN LISTS T_LOCALE_CASES)
        set(run ${T_NAME}.${case}.${RYN_TEST_LOCALE})
        add_test(NAME ${run} COMMAND ${command} --gtest_filter=*.${case})
        set_property(TEST ${run} PROPERTY FAIL_REGULAR_EXPRESSION "Running 0 tests")
        set_property(TEST ${run} APPEND PROPERTY ENVIRONMENT
          "LANG=${RYN_TEST_LOCALE}" "LC_ALL=${RYN_TEST_LOCALE}" "LANGUAGE=")
        set_property(TEST ${run} APPEND PROPERTY LABELS locale)
        list(APPEND names ${run})
      endforeach()
    endif()
  elseif(T_LOCALE_FILTER)
    ryn_locale_test(${T_NAME} --gtest_filter=${T_LOCALE_FILTER} COMMAND ${command})
  else()
    ryn_locale_test(${T_NAME} COMMAND ${command})
  endif()
  if(TEST ${T_NAME}.${RYN_TEST_LOCALE})
    list(APPEND names ${T_NAME}.${RYN_TEST_LOCALE})
  endif()
  foreach(name IN LISTS names)
    if(T_OPENGL)
      # Exit code 77: no display to open a GL context on, reported as skipped.
      set_property(TEST ${name} APPEND PROPERTY LABELS gui opengl)
      set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "QT_QPA_PLATFORM=xcb")
      set_property(TEST ${name} PROPERTY SKIP_RETURN_CODE 77)
    else()
      set_property(TEST ${name} APPEND PROPERTY LABELS gui)
      set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
    if(RYN_SANITIZE AND RYN_GL_DRIVER)
      if(NOT T_OPENGL)
        # The offscreen platform draws with the same driver where a display
        # is at hand: it too stays loaded.
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "LD_PRELOAD=${RYN_GL_DRIVER}")
      endif()
      # ASan must be told that a library preloaded before its own runtime
      # is meant.
      set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT_MODIFICATION
        "ASAN_OPTIONS=string_append::verify_asan_link_order=0")
    endif()
  endforeach()
endfunction()

# ryn_display_test(NAME name PROGRAM target FILTER gtest-filter MONITORS monitors [MANAGER manager]
#                  [OPENGL] [LABELS label ...] [FAIL regex] [ENVIRONMENT VAR=value ...])
# One more entry of a window test program on an X display of its own
# (tests/support/own_display) with the monitors given (as own_display takes
# them), under the window manager named, on the xcb platform. OPENGL loads the
# GL driver up front in the sanitizer build, as ryn_gui_test does: only in
# the test program, not in the display and the window manager.
function(ryn_display_test)
  cmake_parse_arguments(D "OPENGL" "NAME;PROGRAM;FILTER;MONITORS;MANAGER;FAIL" "LABELS;ENVIRONMENT" ${ARGN})
  set(program $<TARGET_FILE:${D_PROGRAM}>)
  if(D_OPENGL AND RYN_SANITIZE AND RYN_GL_DRIVER)
    set(program env LD_PRELOAD=${RYN_GL_DRIVER} ${program})
  endif()
  set(option "")
  set(environment "QT_QPA_PLATFORM=xcb" ${D_ENVIRONMENT})
  if(D_MANAGER)
    set(option --${D_MANAGER})
    list(APPEND environment "RYN_TEST_WINDOW_MANAGER=${D_MANAGER}")
  endif()
  add_test(NAME ${D_NAME} COMMAND ${CMAKE_SOURCE_DIR}/tests/support/own_display ${option} ${D_MONITORS}
    ${program} --gtest_filter=${D_FILTER})
  set_tests_properties(${D_NAME} PROPERTIES LABELS "${D_LABELS}" FAIL_REGULAR_EXPRESSION "${D_FAIL}"
    ENVIRONMENT "${environment}")
  if(D_OPENGL AND RYN_SANITIZE AND RYN_GL_DRIVER)
    set_property(TEST ${D_NAME} APPEND PROPERTY ENVIRONMENT_MODIFICATION
      "ASAN_OPTIONS=string_append::verify_asan_link_order=0")
  endif()
endfunction()

# ryn_benchmark(NAME name SOURCES ... LIBS ...)
function(ryn_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# ryn_exported_library(NAME name TABLE header OBJECTS objlib INCLUDE dir)
# Builds lib<name>.so that exports exactly the plain names of the export table
# in <header> (entries written as {"plainName", "_decorated@N", N}), plus a
# static twin for unit tests that need the library's internals.
function(ryn_exported_library)
  cmake_parse_arguments(L "" "NAME;TABLE;OBJECTS;INCLUDE" "LIBS" ${ARGN})
  file(READ ${L_TABLE} table)
  string(REGEX MATCHALL "\\{\"[A-Za-z0-9_]+\"," entries "${table}")
  set(globals "")
  foreach(e IN LISTS entries)
    string(REGEX REPLACE "\\{\"([A-Za-z0-9_]+)\"," "\\1" n "${e}")
    string(APPEND globals "    ${n};\n")
  endforeach()
  if(globals)
    set(map "{\n  global:\n${globals}  local: *;\n};\n")
  else()
    set(map "{\n  local: *;\n};\n")
  endif()
  # Written only when its content changes: the link depends on it, and a
  # fresh timestamp on every configure would relink the library and all
  # that links it.
  set(mapfile ${CMAKE_CURRENT_BINARY_DIR}/${L_NAME}.map)
  file(WRITE ${mapfile}.new "${map}")
  file(COPY_FILE ${mapfile}.new ${mapfile} ONLY_IF_DIFFERENT)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${L_TABLE})

  add_library(${L_NAME} SHARED)
  target_link_libraries(${L_NAME} PRIVATE ${L_OBJECTS} ${L_LIBS})
  target_link_options(${L_NAME} PRIVATE -Wl,--version-script=${mapfile} -Wl,--no-undefined)
  set_target_properties(${L_NAME} PROPERTIES LINK_DEPENDS ${mapfile})
  target_include_directories(${L_NAME} PUBLIC ${L_INCLUDE})

  add_library(${L_NAME}_static STATIC)
  target_link_libraries(${L_NAME}_static PUBLIC ${L_OBJECTS} ${L_LIBS})
endfunction()

# ryn_image_library(NAME name)
# One of the two image libraries from its folder's src/ and include/: the
# sources compiled once with hidden symbols, the shared library exporting the
# table in include/<name>_exports.h, and the static twin whose unit tests also
# reach the internal headers in src/.
function(ryn_image_library)
  cmake_parse_arguments(L "" "NAME" "" ${ARGN})
  set(include ${CMAKE_CURRENT_SOURCE_DIR}/include)
  set(src ${CMAKE_CURRENT_SOURCE_DIR}/src)
  file(GLOB sources CONFIGURE_DEPENDS ${src}/*.cpp)
  add_library(${L_NAME}_objects OBJECT ${sources})
  set_target_properties(${L_NAME}_objects PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${L_NAME}_objects PUBLIC ${include} PRIVATE ${src})
  target_link_libraries(${L_NAME}_objects PUBLIC ryn_common)

  ryn_exported_library(NAME ${L_NAME}
    TABLE ${include}/${L_NAME}_exports.h
    OBJECTS ${L_NAME}_objects
    INCLUDE ${include}
    LIBS ryn_common)
  target_include_directories(${L_NAME}_static PUBLIC ${src})
endfunction()
