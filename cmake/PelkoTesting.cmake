# pelko_test_code(target): test programs and their doubles are glue around the libraries under
# test, compiled optimised for debugging (-Og): about 40% less compile time than -O2, the libraries
# keeping the build type's optimisation. Their debug information is line tables only (-g1): a
# failure's stack still names files and lines, at a fraction of the objects' size.
function(pelko_test_code target)
  target_compile_options(${target} PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-Og;-g1>")
  set_target_properties(${target} PROPERTIES PELKO_TEST_CODE ON)
endfunction()

# pelko_add_gtest(NAME name LABELS l1 [l2...] SOURCES ... LIBS ... [PCH kind] [ENV ...] [PROPERTIES key value ...])
# One executable per area; every GoogleTest case becomes a CTest test carrying the labels. PCH names
# the kind of precompiled headers (cmake/PelkoPrecompiled.cmake), by default the folder's
# PELKO_TEST_PCH.
function(pelko_add_gtest)
  cmake_parse_arguments(T "" "NAME;PCH" "LABELS;SOURCES;LIBS;ENV;PROPERTIES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  pelko_test_code(${T_NAME})
  if(NOT T_PCH)
    set(T_PCH ${PELKO_TEST_PCH})
  endif()
  if(T_PCH)
    pelko_precompile(${T_NAME} ${T_PCH})
  endif()
  # Discovery hands each property on as single words, so a second label would be read as the name
  # of a property: the first goes with discovery, and a script ctest reads after the discovered
  # tests gives them every label.
  list(GET T_LABELS 0 first_label)
  set(props LABELS ${first_label})
  if(T_ENV)
    # Set through a launcher: test discovery keeps only the first of several ENVIRONMENT values.
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${T_ENV}")
  endif()
  if(T_PROPERTIES)
    list(APPEND props ${T_PROPERTIES})
  endif()
  gtest_discover_tests(${T_NAME} TEST_PREFIX "${T_NAME}." PROPERTIES ${props} DISCOVERY_TIMEOUT 60
    TEST_LIST ${T_NAME}_TESTS)
  list(LENGTH T_LABELS label_count)
  if(label_count GREATER 1)
    set(labels_script "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake")
    file(WRITE "${labels_script}"
      "if(DEFINED ${T_NAME}_TESTS)\n  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_script}")
  endif()
endfunction()
