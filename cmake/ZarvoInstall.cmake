# Install rules: headers straight into include/, both libraries, the CMake
# package Zarvo (targets Zarvo::zarvo and Zarvo::zarvocxx) and pkg-config files.
include(CMakePackageConfigHelpers)

install(TARGETS zarvo zarvocxx
  EXPORT ZarvoTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT ZarvoTargets
  NAMESPACE Zarvo::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Zarvo)

if(ZARVO_WITH_MPI)
  install(TARGETS zarvo_mpi
    EXPORT ZarvoMpiTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT ZarvoMpiTargets
    NAMESPACE Zarvo::
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Zarvo)
endif()

configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/ZarvoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZarvoConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Zarvo)
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/ZarvoConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/ZarvoConfig.cmake
  ${PROJECT_BINARY_DIR}/ZarvoConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Zarvo)

# The pkg-config files find the prefix from their own place, so that an
# install with `cmake --install --prefix DIR` is found where it lands.
file(RELATIVE_PATH ZARVO_PC_TO_PREFIX "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
string(REGEX REPLACE "/$" "" ZARVO_PC_TO_PREFIX "${ZARVO_PC_TO_PREFIX}")
foreach(pc zarvo zarvocxx)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in
                 ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# The Python package beside libzarvo: PREFIX/LIBDIR/python3/dist-packages/zarvo
# finds PREFIX/LIBDIR/libzarvo.so by itself.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/zarvo
                  ${PROJECT_SOURCE_DIR}/python/zarvo-${PROJECT_VERSION}.dist-info
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/python3/dist-packages
        PATTERN __pycache__ EXCLUDE)
# An installed package has no CMakeLists.txt above it to read its version
# from: the install records it.
file(WRITE ${PROJECT_BINARY_DIR}/python/_installed_version.py
     "\"\"\"Written by the CMake install.\"\"\"\nVERSION = \"${PROJECT_VERSION}\"\n")
install(FILES ${PROJECT_BINARY_DIR}/python/_installed_version.py
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/python3/dist-packages/zarvo)
