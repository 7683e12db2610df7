# cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONSUMER_DIR=... -DGENERATOR=...
#       -DCXX=... [-DFLAGS=...] [-DWITH_TOOLS=ON] -P install_check.cmake
# Installs BUILD_DIR to WORK_DIR/prefix and builds CONSUMER_DIR against it.

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# What a user finds in the prefix.
file(GLOB_RECURSE config_file ${prefix}/*/ZarvoConfig.cmake)
file(GLOB_RECURSE pc_file ${prefix}/*/zarvocxx.pc)
foreach(required include/zarvo.h include/zarvo.hpp)
  if(NOT EXISTS ${prefix}/${required})
    message(FATAL_ERROR "the install lacks ${required}")
  endif()
endforeach()
if(NOT config_file OR NOT pc_file)
  message(FATAL_ERROR "the install lacks ZarvoConfig.cmake or zarvocxx.pc")
endif()
if(WITH_TOOLS AND NOT EXISTS ${prefix}/bin/zvdump)
  message(FATAL_ERROR "the install lacks bin/zvdump")
endif()

# 1. An outside CMake project: find_package(Zarvo CONFIG), Zarvo::zarvocxx.
run("configuring the outside project"
    ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/cmake-build
    -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX}
    "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
run("building the outside project" ${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
run("running the outside project"
    ${WORK_DIR}/cmake-build/hello ${WORK_DIR}/from-cmake.zv)
if(NOT run_output MATCHES "v = 1, 2, 3")
  message(FATAL_ERROR "the outside project printed: ${run_output}")
endif()

# 2. The same program built with the flags that pkg-config gives.
get_filename_component(pc_dir ${pc_file} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run("pkg-config" pkg-config --cflags --libs zarvocxx)
string(STRIP "${run_output}" pc_flags)
# An install moved by --prefix must still be found: the .pc files have to
# name their prefix relative to themselves (${pcfiledir}), not the prefix
# configured at build time.
file(REAL_PATH ${prefix} real_prefix)
string(FIND "${pc_flags}" "${prefix}" at)
string(FIND "${pc_flags}" "${real_prefix}" real_at)
string(FIND "${pc_flags}" "${pc_dir}" pc_at)
if(at EQUAL -1 AND real_at EQUAL -1 AND pc_at EQUAL -1)
  message(FATAL_ERROR "pkg-config's flags do not lead to the installed "
          "prefix ${prefix}: ${pc_flags}")
endif()
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(extra_flags UNIX_COMMAND "${FLAGS}")
run("compiling with pkg-config's flags"
    ${CXX} -std=c++17 ${extra_flags} ${CONSUMER_DIR}/hello.cpp ${pc_flags}
    -o ${WORK_DIR}/hello-pc)
run("running the pkg-config build" ${WORK_DIR}/hello-pc ${WORK_DIR}/from-pc.zv)
if(NOT run_output MATCHES "v = 1, 2, 3")
  message(FATAL_ERROR "the pkg-config build printed: ${run_output}")
endif()

# 3. The installed inspector on the file the outside project wrote.
if(WITH_TOOLS)
  run("the installed zvdump" ${prefix}/bin/zvdump -a ${WORK_DIR}/from-pc.zv)
  if(NOT run_output MATCHES "v = 1, 2, 3")
    message(FATAL_ERROR "the installed zvdump printed: ${run_output}")
  endif()
endif()
message(STATUS "install check passed: ${prefix}")
