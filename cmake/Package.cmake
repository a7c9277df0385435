# The Debian package (scripts/package runs cpack in the normal build folder):
#   /usr/lib/vemo/         the program, its window module vemo-gui.so, pord2vemo,
#                          system/default.mp4, help/readme.html
#   /usr/bin/vemo, /usr/bin/pord2vemo   links to them
#   /usr/share/applications/vemo.desktop, /usr/share/icons/hicolor/<n>x<n>/apps/vemo.png
#   /usr/share/man/man1/vemo.1.gz, pord2vemo.1.gz
#   /usr/share/doc/vemo/copyright, changelog.gz
# The program files are installed in src/app and src/migrate; this file adds the rest and the
# package's settings. Dependencies are read from the binaries (dpkg-shlibdeps), plus the
# Japanese font the windows fall back to.
include(GNUInstallDirs)
set(VEMO_PACKAGE_FILES ${CMAKE_SOURCE_DIR}/assets/package)

# Desktop icons in the usual sizes, drawn by the logo's own drawing program.
add_executable(vemo_draw_logo ${CMAKE_SOURCE_DIR}/assets/logo/draw-logo.cpp)
target_link_libraries(vemo_draw_logo PRIVATE Qt6::Gui)
set(VEMO_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icons)
foreach(size IN LISTS VEMO_ICON_SIZES)
  set(icon ${CMAKE_BINARY_DIR}/package/icons/${size}x${size}/vemo.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package/icons/${size}x${size}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:vemo_draw_logo> ${icon} ${size}
    DEPENDS vemo_draw_logo VERBATIM)
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  list(APPEND icons ${icon})
endforeach()

# Manual pages and the changelog, compressed as Debian wants them (-n: no name or time inside,
# so the same sources give the same package).
set(compressed)
foreach(page vemo.1 pord2vemo.1 changelog)
  set(out ${CMAKE_BINARY_DIR}/package/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND sh -c "gzip -9nc '${VEMO_PACKAGE_FILES}/${page}' > '${out}'"
    DEPENDS ${VEMO_PACKAGE_FILES}/${page} VERBATIM)
  list(APPEND compressed ${out})
endforeach()
add_custom_target(vemo_package_files ALL DEPENDS ${icons} ${compressed})

install(FILES ${CMAKE_BINARY_DIR}/package/vemo.1.gz ${CMAKE_BINARY_DIR}/package/pord2vemo.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${VEMO_PACKAGE_FILES}/vemo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VEMO_PACKAGE_FILES}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vemo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The vemo developers <vemo@vemo-service.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music-video jukebox show for a big screen")
set(CPACK_PACKAGE_DESCRIPTION
    "vemo runs a music-video jukebox show: song numbers typed during the show join a
reservation queue, and the queued videos play full screen one after the other,
with an advertisement video between songs. A library manager, a setlist editor
and a settings dialog come with it, and pord2vemo moves a pord library into
vemo's folder layout. The program's texts are Japanese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # vemo_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The package marks its program folder as an installed copy: the program then keeps the user's
# files in the user's data folder even where it could write to /usr (as root). A copy installed
# with "cmake --install" stays portable.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/PackageMarker.cmake)
set(CPACK_VEMO_MARKER lib/vemo/installed-copy)
include(CPack)
