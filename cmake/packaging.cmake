# Install rules and packages. Linux: nevrikplot and nevrikplot-render in bin/, `last` in
# libexec/nevrik/ (a `last` on the PATH would shadow util-linux's login history); CPack makes a
# Debian package. Windows: a ZIP of nevrikplot.exe (static, system DLLs only) and a README.
if(NEVRIK_FUZZ)
  return()
endif()

set(CPACK_PACKAGE_NAME nevrik)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Scene viewer nevrikplot and running-sum filter last")
set(CPACK_PACKAGE_CONTACT "nevrik developers <nevrik@localhost>")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS nevrikplot RUNTIME DESTINATION .)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/README-windows.txt DESTINATION . RENAME README.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  install(TARGETS nevrikplot nevrikplot-render RUNTIME DESTINATION bin)
  install(TARGETS last RUNTIME DESTINATION libexec/nevrik)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  # dpkg-shlibdeps (dpkg-dev, which libfltk1.3-dev depends on) names the runtime packages of the
  # libraries the programs link: libfltk1.3, libpng16-16, libc6, libstdc++6, libgcc-s1.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
