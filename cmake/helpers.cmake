# vorentia_layer(NAME [DEPS ...]): a library from every .cpp of src/NAME.
function(vorentia_layer name)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()  # a layer not yet written
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_DEPS})
endfunction()

# vorentia_tests(PREFIX [DEPS ...] [ENV ...]): one GoogleTest executable per *_test.cpp of the calling folder.
# Shared helpers of the folder live in *_support.cpp and are linked into each.
function(vorentia_tests dir)
  cmake_parse_arguments(T "" "" "DEPS;ENV" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_support.cpp)
  foreach(t ${tests})
    get_filename_component(n ${t} NAME_WE)
    set(target ${dir}_${n})
    add_executable(${target} ${t} ${support})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      VORENTIA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      VORENTIA_BINARY_DIR="${PROJECT_BINARY_DIR}")
    # The environment goes through env(1): gtest_discover_tests splits a list
    # given as the ENVIRONMENT property, and the emulator serves discovery too.
    if(T_ENV)
      set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR env ${T_ENV})
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()
