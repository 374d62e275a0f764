# What is installed under CMAKE_INSTALL_PREFIX: bin (trafview, trafcat),
# lib/trafview (every library of the system: facade and those it links, and
# beside them those loaded at run time by name; a folder of their own, as
# their names are plain), include/trafview (facade.h and the headers it
# includes), lib/cmake/trafview (the package that find_package(trafview)
# reads: a consumer links trafview::facade), and the desktop entry and icon.
set(TV_INSTALL_INCLUDE include/trafview)
install(FILES api/facade.h api/row_text.h api/shm_text.h api/fd_write.h client/binder.h components/interfaces.h common/export_list.h common/x_codes.h platform/win32.h
        DESTINATION ${TV_INSTALL_INCLUDE})
install(DIRECTORY platform/win32/ DESTINATION ${TV_INSTALL_INCLUDE}/win32 FILES_MATCHING PATTERN "*.h")

# Installed libraries find each other in their own folder.
set(TV_INSTALL_LIB lib/trafview)
set_target_properties(platform platform_ui utilbox conduit sniffkit relaykit binder facade hostrig panelkit lampkit
                      PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS facade binder platform relaykit_headers utilbox_headers EXPORT trafviewTargets
        LIBRARY DESTINATION ${TV_INSTALL_LIB} INCLUDES DESTINATION ${TV_INSTALL_INCLUDE})
install(TARGETS relaykit conduit utilbox sniffkit platform_ui hostrig panelkit lampkit
        LIBRARY DESTINATION ${TV_INSTALL_LIB})

# The programs find the libraries in lib/trafview beside bin.
set_target_properties(trafview trafcat PROPERTIES INSTALL_RPATH "$ORIGIN/../${TV_INSTALL_LIB}")
install(TARGETS trafview trafcat RUNTIME DESTINATION bin)
install(FILES packaging/trafview.desktop DESTINATION share/applications)
install(FILES README.md DESTINATION share/doc/trafview)
install(FILES trafcat/README.md DESTINATION share/doc/trafview RENAME trafcat.md)

# The manual pages, made from the programs' own --help by help2man.
find_program(HELP2MAN help2man REQUIRED)
set(TV_MAN_trafview "channel monitor: a socket, packet capture, shared memory and a serial port in one log")
set(TV_MAN_trafcat "trafview's channels from the command line")
foreach(program trafview trafcat)
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${HELP2MAN} --no-info --no-discard-stderr
            --version-string=${PROJECT_VERSION} --name=${TV_MAN_${program}} --output=${page}
            $<TARGET_FILE:${program}>
    COMMAND gzip -9nf ${page}
    DEPENDS ${program} VERBATIM)
  list(APPEND TV_MAN_PAGES ${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${TV_MAN_PAGES})
install(FILES ${TV_MAN_PAGES} DESTINATION share/man/man1)
install(FILES packaging/trafview.png DESTINATION share/icons/hicolor/48x48/apps)
install(EXPORT trafviewTargets NAMESPACE trafview:: DESTINATION lib/cmake/trafview)

include(CMakePackageConfigHelpers)
file(WRITE ${CMAKE_BINARY_DIR}/trafviewConfig.cmake
     "include(\${CMAKE_CURRENT_LIST_DIR}/trafviewTargets.cmake)\n")
write_basic_package_version_file(${CMAKE_BINARY_DIR}/trafviewConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/trafviewConfig.cmake ${CMAKE_BINARY_DIR}/trafviewConfigVersion.cmake
        DESTINATION lib/cmake/trafview)

# cpack -G DEB (in the build folder): one package with all of the above under
# /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trafview)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "channel monitor and command-line channel tool on a layered communications framework")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "trafview developers <trafview@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libqt6core6, libqt6gui6, libqt6widgets6, qt6-qpa-plugins, libpcap0.8, fonts-dejavu-core")
include(CPack)
