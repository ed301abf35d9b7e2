# The Debian package: `cpack -G DEB` in a build tree configured with CMAKE_INSTALL_PREFIX=/usr
# (scripts/package.sh builds it and checks it with lintian).
#
# The package is native (its version has no Debian revision): Quillory is packaged by its own
# developers, so its changelog is usr/share/doc/quillory/changelog.gz. There are no maintainer
# scripts: the triggers of shared-mime-info, desktop-file-utils and the icon theme pick up the
# MIME type, the launcher and the icons on install and removal.

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  find_program(QUILLORY_GZIP gzip REQUIRED)
  set(quillory_dist_out ${CMAKE_CURRENT_BINARY_DIR}/dist)
  # -n leaves the name and time out of the gzip header, so the package is the same on every
  # build of the same sources.
  set(quillory_gzipped "")
  foreach(pair "dist/debian/changelog|changelog" "dist/linux/quillory.1|quillory.1")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 name)
    add_custom_command(OUTPUT ${quillory_dist_out}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${quillory_dist_out}/${name}
      COMMAND ${QUILLORY_GZIP} -9nf ${quillory_dist_out}/${name}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
      VERBATIM)
    list(APPEND quillory_gzipped ${quillory_dist_out}/${name}.gz)
  endforeach()
  add_custom_target(quillory_dist_docs ALL DEPENDS ${quillory_gzipped})

  install(FILES ${quillory_dist_out}/quillory.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # Debian's place for them, whatever the project is called in CMake.
  install(FILES dist/debian/copyright ${quillory_dist_out}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillory)
endif()

set(CPACK_PACKAGE_NAME quillory)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillory developers")
set(CPACK_PACKAGE_CONTACT "Quillory developers <quillory@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "HTML album page builder for pictures and their comments")
set(CPACK_PACKAGE_DESCRIPTION [=[
Quillory builds one HTML album page at a time: pick images, write a comment
for each, set the look of the page on six settings panels and create it. The
page is one plain table of the images, each a link to its own file, between an
upper and a lower heading, with navigation links.

An album file keeps the pictures, their comments and every setting, and opens
with a double click. Pages can also be written from the command line, without
a window. The interface is in Japanese.]=])
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies from the libraries the program links (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A Japanese font for the interface; xdg-open for "ビュー".
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-japanese-gothic, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_GENERATOR DEB)
include(CPack)
