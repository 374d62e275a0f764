# What a program that links facade needs, installed under CMAKE_INSTALL_PREFIX:
# include/trafview (facade.h and the headers it includes), lib (facade and
# the libraries it links, and beside them those it loads at run time by name:
# relaykit, conduit, utilbox) and lib/cmake/trafview, the package that
# find_package(trafview) reads. A consumer links trafview::facade.
set(TV_INSTALL_INCLUDE include/trafview)
install(FILES api/facade.h api/row_text.h client/binder.h components/interfaces.h common/export_list.h common/x_codes.h platform/win32.h
        DESTINATION ${TV_INSTALL_INCLUDE})
install(DIRECTORY platform/win32/ DESTINATION ${TV_INSTALL_INCLUDE}/win32 FILES_MATCHING PATTERN "*.h")

# Installed libraries find each other in their own folder.
set_target_properties(platform utilbox conduit relaykit binder facade PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS facade binder platform relaykit_headers utilbox_headers EXPORT trafviewTargets
        LIBRARY DESTINATION lib INCLUDES DESTINATION ${TV_INSTALL_INCLUDE})
install(TARGETS relaykit conduit utilbox LIBRARY DESTINATION lib)
install(EXPORT trafviewTargets NAMESPACE trafview:: DESTINATION lib/cmake/trafview)

include(CMakePackageConfigHelpers)
file(WRITE ${CMAKE_BINARY_DIR}/trafviewConfig.cmake
     "include(\${CMAKE_CURRENT_LIST_DIR}/trafviewTargets.cmake)\n")
write_basic_package_version_file(${CMAKE_BINARY_DIR}/trafviewConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/trafviewConfig.cmake ${CMAKE_BINARY_DIR}/trafviewConfigVersion.cmake
        DESTINATION lib/cmake/trafview)
