# Installing: the shared library, the static libraries and the public
# headers (under include/veltlib/, by the paths the code includes), with a
# CMake package (find_package(VeltLib) gives VeltLib::veltlib) and veltlib.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VELT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VeltLib)
target_compile_features(veltlib PUBLIC cxx_std_20)
install(TARGETS veltlib EXPORT VeltLibTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/veltlib)
install(TARGETS ${VELT_LIBRARIES} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/veltlib
        FILES_MATCHING PATTERN "*.h")
install(EXPORT VeltLibTargets NAMESPACE VeltLib:: DESTINATION ${VELT_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VeltLibConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/VeltLibConfig.cmake INSTALL_DESTINATION ${VELT_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VeltLibConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VeltLibConfig.cmake ${PROJECT_BINARY_DIR}/VeltLibConfigVersion.cmake
        DESTINATION ${VELT_CMAKE_DIR})

# The pkg-config file finds its prefix from its own place.
file(RELATIVE_PATH VELT_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/veltlib.pc.in ${PROJECT_BINARY_DIR}/veltlib.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/veltlib.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
