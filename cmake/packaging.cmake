# Install rules and packages. Linux (in the GNU folders): nevrikplot and nevrikplot-render in
# bin/ with their manual pages, the viewer's desktop entry, icons and AppStream metainfo, `last`
# in libexec/nevrik/ (on the PATH it would shadow util-linux's login history), and in
# share/doc/nevrik/ the copyright, the changelog, `last`'s notes and the examples; CPack makes a
# Debian package. Windows: a ZIP of nevrikplot.exe (static, system DLLs only), a README and the
# licence.
if(NEVRIK_FUZZ)
  return()
endif()

set(NEVRIK_MAINTAINER "nevrik maintainers <maintainers@nevrik.invalid>" CACHE STRING
    "The Debian package's Maintainer; whoever distributes the package sets their own")
set(CPACK_PACKAGE_NAME nevrik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${NEVRIK_MAINTAINER})
set(CPACK_STRIP_FILES ON)
# CPack installs the default component into its staging folder; naming it keeps the manifest it
# writes (install_manifest_Unspecified.txt) apart from the install_manifest.txt of a user's own
# `cmake --install`, which lists the files to remove when uninstalling.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
set(source ${PROJECT_SOURCE_DIR})

# The web build: the page's three files, to be served as they are.
if(EMSCRIPTEN)
  include(GNUInstallDirs)
  install(FILES ${PROJECT_BINARY_DIR}/page/nevrikplot.html ${PROJECT_BINARY_DIR}/page/nevrikplot.js
                ${PROJECT_BINARY_DIR}/page/nevrikplot.wasm
          DESTINATION ${CMAKE_INSTALL_DATADIR}/nevrik/web)
  return()
endif()

if(WIN32)
  install(TARGETS nevrikplot RUNTIME DESTINATION .)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/README-windows.txt DESTINATION . RENAME README.txt)
  install(FILES ${source}/LICENSE DESTINATION . RENAME LICENSE.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS nevrikplot nevrikplot-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS last RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/nevrik)

# Manual pages and the changelog, compressed as Debian wants them (gzip -9n: no name, no time),
# made again when their sources change.
function(nevrik_gzip source_file gz_file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source_file})
  execute_process(COMMAND gzip -9nc ${source_file} OUTPUT_FILE ${gz_file} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
set(staged ${PROJECT_BINARY_DIR}/packaging)
foreach(page nevrikplot.1 nevrikplot-render.1)
  configure_file(${source}/man/${page}.in ${staged}/${page} @ONLY)
  nevrik_gzip(${staged}/${page} ${staged}/${page}.gz)
  install(FILES ${staged}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
nevrik_gzip(${source}/packaging/changelog ${staged}/changelog.gz)

install(FILES ${source}/packaging/copyright ${staged}/changelog.gz ${source}/packaging/last.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${source}/examples/sample.in ${source}/examples/tobrex.in
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${source}/desktop/nevrikplot.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${source}/desktop/icons/nevrikplot-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME nevrikplot.png)
endforeach()
# The AppStream metainfo, for software centres: this version, released on the date of the
# changelog's latest entry.
file(STRINGS ${source}/packaging/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" released "${trailer}")
execute_process(COMMAND date -u -d "${released}" +%F OUTPUT_VARIABLE NEVRIK_RELEASE_DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${source}/desktop/nevrikplot.metainfo.xml.in
               ${staged}/invalid.nevrik.nevrikplot.metainfo.xml @ONLY)
install(FILES ${staged}/invalid.nevrik.nevrikplot.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# dpkg-shlibdeps (dpkg-dev, which libfltk1.3-dev depends on) names the runtime packages of the
# libraries the programs link: libfltk1.3, libpng16-16, zlib1g, libc6, libstdc++6, libgcc-s1.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for scenes of points and segments, and a running-sum filter")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
nevrikplot shows a scene read from a text file of integers (points with
integer coordinates and straight segments between pairs of them) in a
window: the points fitted into a 500 by 500 picture, the segments as thin
blue lines and the points as small red discs. A typed character closes it.

nevrikplot-render draws the same picture into a PNG or PPM file without a
window, for scripts and documents.

last, in /usr/libexec/nevrik, turns the integers of the file tobrex.in into
all their running sums in tobrex.out. It is kept off the PATH so that it
does not hide the login history command of the same name.]])
include(CPack)
