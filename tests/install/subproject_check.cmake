# cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX=... -DCC=...
#       -P subproject_check.cmake
# Builds zarvo inside another project (subproject/) the way a consumer
# would: with BUILD_TESTING=OFF and no GoogleTest to be found.  zarvo must
# then build its libraries and tools only (no tests, no examples), must not
# turn the consumer's warnings into errors, and must leave the consumer's
# build type alone.

cmake_minimum_required(VERSION 3.25)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# The names of the targets a build defines, from CMake's file API (asked
# for before the configure, answered by it).
function(ask_for_targets build)
  file(WRITE ${build}/.cmake/api/v1/query/codemodel-v2 "")
endfunction()

function(list_targets build out_var)
  file(GLOB index ${build}/.cmake/api/v1/reply/index-*.json)
  if(NOT index)
    message(FATAL_ERROR "${build}: no answer from CMake's file API")
  endif()
  file(READ "${index}" json)
  string(JSON codemodel GET "${json}" reply codemodel-v2 jsonFile)
  file(READ ${build}/.cmake/api/v1/reply/${codemodel} json)
  string(JSON count LENGTH "${json}" configurations 0 targets)
  set(names "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${json}" configurations 0 targets ${i} name)
    list(APPEND names ${name})
  endforeach()
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

# What the top-level zarvo builds and a consumer must not: every test
# program (FOLDER_STEM from tests/**/STEM_test.cpp), the test helpers, the
# examples, and GoogleTest's own targets.
file(GLOB_RECURSE test_sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/tests/*_test.cpp)
file(GLOB example_sources ${SOURCE_DIR}/examples/*.c ${SOURCE_DIR}/examples/*.cpp)
set(forbidden zarvo_test_support zvdump_make_fixture gtest gtest_main)
foreach(source ${test_sources})
  get_filename_component(stem ${source} NAME_WE)
  get_filename_component(folder ${source} DIRECTORY)
  get_filename_component(folder ${folder} NAME)
  list(APPEND forbidden ${folder}_${stem})
endforeach()
foreach(source ${example_sources})
  get_filename_component(stem ${source} NAME_WE)
  list(APPEND forbidden ${stem})
endforeach()
list(LENGTH test_sources test_count)
if(test_count EQUAL 0)
  message(FATAL_ERROR "found no tests under ${SOURCE_DIR}/tests to look for")
endif()

function(check_targets build)
  list_targets(${build} targets)
  foreach(required zarvo zarvocxx zvdump hello)
    if(NOT required IN_LIST targets)
      message(FATAL_ERROR "${build}: no target ${required} among: ${targets}")
    endif()
  endforeach()
  foreach(name ${forbidden})
    if(name IN_LIST targets)
      message(FATAL_ERROR "${build}: zarvo as a subproject defines the target ${name}")
    endif()
  endforeach()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(build ${WORK_DIR}/build)
ask_for_targets(${build})
# No CMAKE_BUILD_TYPE: the consumer's empty choice must stay its own.
run("configuring the project around zarvo"
    ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/subproject -B ${build} -G ${GENERATOR}
    -DZARVO_SOURCE_DIR=${SOURCE_DIR} -DBUILD_TESTING=OFF
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC})
check_targets(${build})

file(STRINGS ${build}/CMakeCache.txt build_type REGEX "^CMAKE_BUILD_TYPE:")
if(NOT build_type STREQUAL "CMAKE_BUILD_TYPE:STRING=")
  message(FATAL_ERROR "zarvo changed the consumer's build type: ${build_type}")
endif()

file(READ ${build}/compile_commands.json commands)
if(NOT commands MATCHES "core/src/api/")
  message(FATAL_ERROR "compile_commands.json does not compile zarvo's core")
endif()
if(commands MATCHES "-Werror")
  message(FATAL_ERROR "zarvo as a subproject compiles with -Werror")
endif()

run("building the project around zarvo" ${CMAKE_COMMAND} --build ${build} --parallel 4)
run("running the program built against it" ${build}/hello ${WORK_DIR}/hello.zv)
if(NOT run_output MATCHES "v = 1, 2, 3")
  message(FATAL_ERROR "the program printed: ${run_output}")
endif()

# A consumer that runs its own tests (BUILD_TESTING=ON) still gets none of
# zarvo's: they come only with zarvo built on its own.
set(build ${WORK_DIR}/build-testing)
ask_for_targets(${build})
run("configuring the project around zarvo with BUILD_TESTING=ON"
    ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/subproject -B ${build} -G ${GENERATOR}
    -DZARVO_SOURCE_DIR=${SOURCE_DIR} -DBUILD_TESTING=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC})
check_targets(${build})
message(STATUS "subproject check passed: ${WORK_DIR}")
