# One static library per source folder: every .cpp file directly in the folder
# belongs to it, and so does every .cpp file of the sub-folders named after
# SUBDIRS (a large module grouped by concern still builds into one library).
# A folder without sources yet gives an interface library, so dependants link
# the same way before and after the module has code.
function(velt_module name dir)
  cmake_parse_arguments(M "" "" "DEPS;SUBDIRS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
  foreach(sub IN LISTS M_SUBDIRS)
    file(GLOB subsrcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/${sub}/*.cpp)
    list(APPEND srcs ${subsrcs})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    # The static libraries also make up the shared library libveltlib.so.
    if(VELT_BUILD_SHARED)
      set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${M_DEPS})
    # The fuzz drivers steer by the coverage of the libraries they feed; the
    # tests and examples in the same tree need none.
    if(VELT_BUILD_FUZZ)
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
endfunction()

# One test program per test folder: every .cpp file directly in the folder,
# linked with the given libraries and GoogleTest's main. When the tests run in
# shards (VELT_TEST_SHARDS), FRESH names the test suites whose tests each need
# a process of their own, PER_SHARD overrides the number of tests per process
# for folders of slow tests, and COST lets ctest start those shards first.
function(velt_test_folder name dir)
  cmake_parse_arguments(T "" "PER_SHARD;COST" "DEPS;FRESH" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(srcs)
    add_executable(${name} ${srcs})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    # Test code is mostly the expansions of the test macros, whose
    # optimisation is most of a test source's compile time and buys little:
    # the libraries under test keep their own level.
    target_compile_options(${name} PRIVATE ${VELT_TEST_OPTIMIZE})
    if(VELT_TEST_BATCH_SIZE)
      set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE ${VELT_TEST_BATCH_SIZE})
    endif()
    if(VELT_TEST_SHARDS)
      set(exe "$<TARGET_FILE:${name}>")
      set(per_shard ${VELT_TESTS_PER_SHARD})
      if(T_PER_SHARD)
        set(per_shard ${T_PER_SHARD})
      endif()
      set(cost 1)
      if(T_COST)
        set(cost ${T_COST})
      endif()
      set(fresh "${T_FRESH}")
      set(workdir ${PROJECT_SOURCE_DIR}/tests)
      configure_file(${PROJECT_SOURCE_DIR}/cmake/TestShards.cmake.in
                     ${CMAKE_CURRENT_BINARY_DIR}/${name}_shards.cmake.in @ONLY)
      file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_shards.cmake
           INPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_shards.cmake.in)
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}_shards.cmake)
    else()
      # Tests are listed when ctest starts rather than after each link, so a
      # build does not wait for every test program to run once.
      gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests
                           DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
    endif()
  endif()
endfunction()
