# cmake --install: the headers, the static libraries, the CMake package (qelConfig.cmake,
# its version file and the targets qel::<part> and qel::qel) and qel.pc, all in the
# component "qel".
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(qel_package_dir "${CMAKE_INSTALL_LIBDIR}/cmake/qel")
list(TRANSFORM qel_parts PREPEND qel_ OUTPUT_VARIABLE qel_part_targets)
install(TARGETS qel_all ${qel_part_targets} EXPORT qelTargets COMPONENT qel
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/qel" COMPONENT qel
        FILES_MATCHING PATTERN "*.h" PATTERN "cmake" EXCLUDE)
install(EXPORT qelTargets NAMESPACE qel:: DESTINATION "${qel_package_dir}" COMPONENT qel)

configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/qelConfig.cmake.in" "${CMAKE_CURRENT_BINARY_DIR}/qelConfig.cmake"
                              INSTALL_DESTINATION "${qel_package_dir}")
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/qelConfigVersion.cmake" VERSION ${QEL_VERSION}
                                 COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/qelConfig.cmake" "${CMAKE_CURRENT_BINARY_DIR}/qelConfigVersion.cmake"
        DESTINATION "${qel_package_dir}" COMPONENT qel)

# pkg-config sees one library, all parts: the archives in link order and the packages
# they need.
set(qel_pc_libs "")
foreach(part IN LISTS qel_parts)
  string(PREPEND qel_pc_libs "-lqel_${part} ")
endforeach()
if(QEL_BACKTRACE_LIBRARY)
  string(APPEND qel_pc_libs "-lbacktrace ")
endif()
set(qel_pc_requires "yaml-cpp nlohmann_json")
if(QEL_WITH_TRANSFER)
  string(APPEND qel_pc_requires " libcurl libzip")
endif()
if(QEL_WITH_PYTHON)
  string(APPEND qel_pc_requires " python3-embed")
  if(NOT APPLE)
    string(APPEND qel_pc_libs "-lutil")
  endif()
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/qel.pc.in" "${CMAKE_CURRENT_BINARY_DIR}/qel.pc" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/qel.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig" COMPONENT qel)
